/*
 * Settles the date of an extracted workout and builds a circuit block from a transcript. The two
 * functions share no state and don't call each other. The block builder leaves reading the text to
 * parse_workout_text, then decides whether the parsed exercises form a circuit and copies them
 * into a single block.
 */
#include "workouts/capture_workout.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"
#include "workouts/workout_text_parse.h"

namespace orlix::workouts {
namespace {

constexpr float kKilogramsPerPound = 0.453592f;

// Drops a negative value instead of casting it: -1 would turn into 4294967295.
std::optional<std::uint32_t> non_negative(std::optional<std::int32_t> value) {
  if (!value || *value < 0) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace

void normalize_deferred_workout_date(std::optional<ai::WorkoutData>& workout, records::CoreExtractionSource source,
                                     time::Date capture_date) {
  if (!workout) return;
  // The has-value test must stay ahead of the dereference in parse_date.
  const bool keep = source != records::CoreExtractionSource::Heuristic && workout->workout_date &&
                    time::parse_date(*workout->workout_date).has_value();
  if (!keep) workout->workout_date = time::format_date(capture_date);
}

std::optional<std::vector<ai::WorkoutBlock>> derive_workout_blocks_from_transcript(std::string_view transcript,
                                                                                std::stop_token stop) {
  const auto trimmed = text::trim_white_space(transcript);
  if (trimmed.empty()) return std::nullopt;
  const auto parsed = parse_workout_text(trimmed, std::move(stop));

  // The largest count wins wherever it stands: exercises with none, 3 and 2 rounds give 3.
  std::optional<std::int32_t> rounds;
  for (const auto& item : parsed) {
    if (item.rounds && (!rounds || *item.rounds > *rounds)) rounds = item.rounds;
  }
  // From here on the count is at least 2, so the cast to unsigned below cannot wrap.
  if (!rounds || *rounds < 2) return std::nullopt;

  // "Squat" and " squat" count as one name. A blank name doesn't count, yet its item still enters
  // the block below.
  std::set<std::string> names;
  for (const auto& item : parsed) {
    auto name = text::to_lowercase(text::trim_white_space(item.exercise_name));
    if (!name.empty()) names.insert(std::move(name));
  }
  if (names.size() < 2) return std::nullopt;

  // A time cap is what the parser marks an AMRAP with: as many rounds as fit in it.
  const bool capped = std::any_of(parsed.begin(), parsed.end(), [](const auto& item) { return item.time_cap_seconds; });
  ai::WorkoutBlock block{.label = capped ? "AMRAP" : "Circuit", .rounds = static_cast<std::uint32_t>(*rounds)};
  for (const auto& item : parsed) {
    std::optional<float> weight_kg = item.weight;
    // 100 pounds become about 45.36 kg; a weight without the pound flag passes unchanged.
    if (weight_kg && item.weight_in_pounds) *weight_kg *= kKilogramsPerPound;
    block.items.push_back(ai::WorkoutItem{.exercise = item.exercise_name,
                                          .reps = non_negative(item.reps),
                                          .weight_kg = weight_kg,
                                          .duration_seconds = non_negative(item.duration_seconds),
                                          .distance_meters = item.distance_meters,
                                          .notes = item.notes});
  }
  return std::vector<ai::WorkoutBlock>{std::move(block)};
}

}  // namespace orlix::workouts
