/*
 * Builds the wording of sets, records and table cells for Ask's answers. Sets are grouped by
 * exercise, then each group becomes one line whose parts follow a fixed order. Repetitions and
 * load are written once when the sets agree, otherwise as a total or a maximum, while distance,
 * duration and energy are summed.
 */
#include "ask/workout_formatting.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "orlix/core/white_space.h"

namespace orlix::ask {
namespace {

using fitness::RecordType;
using fitness::workout_set::Model;

// Also the margin within which two weights count as equal, since they are stored as floats.
constexpr double kWholeTolerance = 0.001;

// Without decimals when within 0.001 of a whole number, else with one.
std::string number_text(double x) {
  if (std::abs(x - std::trunc(x)) < kWholeTolerance) return fmt::format("{:.0f}", x);
  return fmt::format("{:.1f}", x);
}

// Hours appear from 3600 seconds on: 330 gives 5:30 and 45 gives 0:45.
std::string clock_text(std::int64_t seconds) {
  if (seconds >= 3600) return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds % 3600 / 60, seconds % 60);
  return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

// `value` seconds brought to the nearest whole second, halves away from zero, negatives as 0.
std::string record_clock(float value) {
  // Rounding precedes the split into minutes, so 359.6 becomes 360 and reads 6:00. With 0.0 as the
  // first argument, std::max also yields 0 for a NaN.
  return clock_text(static_cast<std::int64_t>(std::round(std::max(0.0, static_cast<double>(value)))));
}

// True for an empty span, hence the n > 0 tests before sets[0] is read.
template <class Get>
bool every_set_has(std::span<const Model> sets, Get get) {
  return std::all_of(sets.begin(), sets.end(), [&](const Model& s) { return get(s).has_value(); });
}

}  // namespace

std::vector<std::string> summarize_workout_sets(std::span<const Model> sets, const ExerciseNames& names,
                                                bool is_french) {
  // The map sorts by id, so the order of first appearance is kept apart: sets of exercises 7, 3, 7
  // give the line of 7, with two sets, then that of 3.
  std::vector<std::int64_t> order;
  std::map<std::int64_t, std::vector<Model>> groups;
  for (const Model& s : sets) {
    auto [it, inserted] = groups.try_emplace(s.exercise_id);
    if (inserted) order.push_back(s.exercise_id);
    it->second.push_back(s);
  }
  std::vector<std::string> lines;
  lines.reserve(order.size());
  for (std::int64_t id : order) lines.push_back(format_exercise_set_summary(id, groups[id], names, is_french));
  return lines;
}

std::string format_exercise_set_summary(std::int64_t exercise_id, std::span<const Model> sets,
                                        const ExerciseNames& names, bool is_french) {
  const std::size_t n = sets.size();
  const auto name = names.find(exercise_id);
  const std::string label = name != names.end() ? name->second : (is_french ? "Exercice" : "Exercise");
  std::vector<std::string> parts;

  bool uniform_reps = false;
  // Equal repetitions in every set are written together with the set count, as in 3 × 8 reps, and
  // uniform_reps keeps that count from being added again at the end.
  if (n > 0 && every_set_has(sets, [](const Model& s) { return s.reps; }) &&
      std::all_of(sets.begin(), sets.end(), [&](const Model& s) { return *s.reps == *sets[0].reps; })) {
    const std::int32_t r = *sets[0].reps;
    const char* word = r == 1 ? "rep" : "reps";
    parts.push_back(n > 1 ? fmt::format("{} \u00d7 {} {}", n, r, word) : fmt::format("{} {}", r, word));
    uniform_reps = true;
  } else {
    // Sets of 10, 8 and 6 give 24 reps. A set without a value adds nothing, and a total of 0
    // leaves the part out.
    std::int64_t total = 0;
    for (const Model& s : sets) total += s.reps.value_or(0);
    if (total >= 1) parts.push_back(fmt::format("{} reps", total));
  }

  if (n > 0 && every_set_has(sets, [](const Model& s) { return s.weight_kg; }) &&
      std::all_of(sets.begin(), sets.end(), [&](const Model& s) {
        return std::abs(static_cast<double>(*s.weight_kg) - static_cast<double>(*sets[0].weight_kg)) < kWholeTolerance;
      })) {
    parts.push_back(number_text(*sets[0].weight_kg) + " kg");
  } else {
    // Reached when weights differ or a set has none: 60, 70 and 80 give up to 80 kg.
    std::optional<float> heaviest;
    for (const Model& s : sets) {
      if (s.weight_kg && (!heaviest || *s.weight_kg > *heaviest)) heaviest = s.weight_kg;
    }
    if (heaviest) parts.push_back(fmt::format("{} {} kg", is_french ? "jusqu\u2019\u00e0" : "up to", number_text(*heaviest)));
  }

  double distance = 0;
  for (const Model& s : sets) distance += s.distance_meters.value_or(0.0F);
  if (distance > 0) {
    parts.push_back(distance >= 1000 ? fmt::format("{:.2f} km", distance / 1000) : number_text(distance) + " m");
  }

  std::int64_t seconds = 0;
  for (const Model& s : sets) seconds += s.duration_seconds.value_or(0);
  if (seconds >= 1) parts.push_back(clock_text(seconds));

  // A stroke rate cannot be summed, so it is shown when all sets share it and dropped otherwise.
  if (n > 0 && every_set_has(sets, [](const Model& s) { return s.rowing_spm; }) &&
      std::all_of(sets.begin(), sets.end(), [&](const Model& s) { return *s.rowing_spm == *sets[0].rowing_spm; })) {
    parts.push_back(fmt::format("{} {}", *sets[0].rowing_spm, is_french ? "coups/min" : "spm"));
  }

  std::int64_t calories = 0;
  for (const Model& s : sets) calories += s.calories.value_or(0);
  if (calories > 0) parts.push_back(fmt::format("{} kcal", calories));

  const char* set_word = is_french ? (n < 2 ? "série" : "séries") : (n < 2 ? "set" : "sets");
  // With nothing else to show, the line holds the set count. Otherwise the count goes first when
  // no part states it yet; a single set then goes uncounted.
  if (parts.empty()) {
    parts.push_back(fmt::format("{} {}", n, set_word));
  } else if (!uniform_reps && n > 1) {
    parts.insert(parts.begin(), fmt::format("{} {}", n, set_word));
  }
  std::string line = label + " :";
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? " " : " \u00b7 ") + parts[i];
  return line;
}

std::string format_record_metric(const fitness::personal_record::Model& record, bool is_french) {
  const double value = record.value;
  switch (record.record_type) {
    case RecordType::OneRm:
      return fmt::format("{}{:.1f} kg", is_french ? "1RM estimé : " : "estimated 1RM: ", value);
    case RecordType::Weight:
      if (record.reps) return fmt::format("{:.1f} kg \u00d7 {}", value, *record.reps);
      return fmt::format("{:.1f} kg", value);
    case RecordType::Reps:
      return fmt::format("{:.0f} reps", value);
    case RecordType::Volume:
      return fmt::format("{:.1f} kg\u00b7reps", value);
    case RecordType::FastestTime:
      return record_clock(record.value);
    case RecordType::LongestDistance:
      return value >= 1000 ? fmt::format("{:.2f} km", value / 1000) : fmt::format("{:.0f} m", value);
    case RecordType::BestPace:
      return record_clock(record.value) + "/km";
  }
  return {};
}

std::string markdown_table_cell(std::string_view text) {
  std::string flat(text);
  // Line breaks turn into spaces before runs are collapsed, and escaping comes last in a single
  // pass, so no added backslash is escaped again.
  std::replace_if(flat.begin(), flat.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  const std::string collapsed = text::collapse_white_space(flat);
  std::string out;
  out.reserve(collapsed.size());
  // Testing bytes is enough: the escaped characters are ASCII, and no byte of a multi-byte UTF-8
  // character falls in that range.
  for (char c : collapsed) {
    if (std::string_view("*<>[]\\_`|~").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace orlix::ask
