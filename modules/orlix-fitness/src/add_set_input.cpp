/*
 * Checks the values of a set and answers with the first problem as a sentence, or nothing when the
 * input passes. validate covers the position and the block label, then hands the measurements to
 * validate_set_values, which can also be called by itself. Absent optional values pass.
 */
#include "orlix/fitness/add_set_input.h"

#include <fmt/format.h>

#include <cmath>
#include <string_view>

#include "orlix/core/words.h"

namespace orlix::fitness {
namespace {

// The set number message in validate spells this limit out as text, so both change together.
constexpr std::int32_t kMaxPosition = 10000;
constexpr std::size_t kMaxBlockLabelChars = 80;

bool in_range(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// NaN fails both comparisons, so only finite values inside the bounds pass.
bool in_range(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

std::optional<std::string> position_problem(std::string_view display_name, std::optional<std::int32_t> value) {
  if (value && !in_range(*value, 1, kMaxPosition)) {
    return fmt::format("{} must be between 1 and {}", display_name, kMaxPosition);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> AddSetInput::validate() const {
  if (!in_range(set_number, 1, kMaxPosition)) return std::string("Set number must be between 1 and 10000");
  if (auto p = position_problem("Block index", block_index)) return p;
  if (auto p = position_problem("Round number", round_number)) return p;
  if (auto p = position_problem("Sequence number", sequence_number)) return p;
  // Counts code points, not bytes: 80 letters "é" take 160 bytes in UTF-8 and still fit.
  if (block_label && text::count_code_points(*block_label) > kMaxBlockLabelChars) {
    return std::string("Block label must be 80 characters or fewer");
  }
  return validate_set_values(reps, weight_kg, rpe, duration_seconds, distance_meters);
}

std::optional<std::string> validate_set_values(std::optional<std::int32_t> reps, std::optional<float> weight_kg,
                                               std::optional<float> rpe, std::optional<std::int32_t> duration_seconds,
                                               std::optional<float> distance_meters) {
  if (reps && !in_range(*reps, 1, 10000)) return std::string("Reps must be between 1 and 10000");
  if (weight_kg && !in_range(*weight_kg, 0.0f, 2000.0f)) return std::string("Weight must be between 0 and 2000 kg");
  if (rpe && !in_range(*rpe, 0.0f, 10.0f)) return std::string("RPE must be between 0 and 10");
  // 604800 is 7 × 86400 seconds; zero is refused, so an unknown duration has to be absent.
  if (duration_seconds && !in_range(*duration_seconds, 1, 604800)) {
    return std::string("Duration must be between 1 second and 7 days");
  }
  // Unlike weight, distance cannot be 0: the smallest accepted value is one centimetre.
  if (distance_meters && !in_range(*distance_meters, 0.01f, 1000000.0f)) {
    return std::string("Distance must be between 0.01 and 1000000 meters");
  }
  return std::nullopt;
}

}  // namespace orlix::fitness
