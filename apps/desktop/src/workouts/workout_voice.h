// Dictated workouts: the spoken start and stop words stripped from a transcript before it is parsed, and the
// per-set preview of a parsed workout that the UI shows for confirmation. Pure functions; no database work.
//   normalize_workout_voice_transcript("ok 3 sets of 10 squats at 60 kg, stop.") -> "3 sets of 10 squats at 60 kg"
//   auto preview = parsed_sets_from_workout_data(workout);   // at most 120 sets
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "orlix/ai/workout_data.h"
#include "orlix/json/record.h"

namespace orlix::workouts {

// One set of the preview.
struct ParsedSetResponse {
  std::string exercise;  // the catalogue's name when the catalogue recognises it
  std::optional<std::uint32_t> reps;
  std::optional<float> weight;  // kg
  std::optional<std::uint32_t> duration_seconds;
  std::optional<float> distance_meters;
  bool is_warmup = false;
  float confidence = 0;  // 0.92 (a circuit movement with a measure), 0.88 (a plain exercise) or 0.75
};

// Whether the text names a warm-up: after folding A-Z only, it contains "warmup", "warm-up", "echauffement"
// or "échauffement".
bool is_warmup_text(std::string_view text);

// Blocks first, round after round (1 to 20 rounds); only when they give nothing, the plain exercises, each
// repeated `sets` times (1 to 20). Stops at 120 sets. Names are trimmed and reconciled with the catalogue;
// empty names are skipped.
std::vector<ParsedSetResponse> parsed_sets_from_workout_data(const ai::WorkoutData& workout);

// One spoken word's comparison form: everything but letters, digits and apostrophes (' and ’) stripped from
// both ends, then lower-cased.
std::string normalize_voice_token(std::string_view word);

// Whether a normalised word is one of the 28 spoken start and stop words ("ok", "stop", "terminé", ...).
bool is_voice_control_token(std::string_view token);

// The transcript without its leading and trailing control words (and words of punctuation only), words
// joined by single spaces, trailing ",", "-", ":", ";" and "–" removed.
std::string normalize_workout_voice_transcript(std::string_view transcript);

}  // namespace orlix::workouts

namespace orlix::json {

template <>
struct Record<workouts::ParsedSetResponse> {
  using T = workouts::ParsedSetResponse;
  static constexpr std::string_view name = "ParsedSetResponse";
  static constexpr auto fields = std::tuple{
      required("exercise", &T::exercise),
      optional("reps", &T::reps),
      optional("weight", &T::weight),
      optional("duration_seconds", &T::duration_seconds),
      optional("distance_meters", &T::distance_meters),
      required("is_warmup", &T::is_warmup),
      required("confidence", &T::confidence),
  };
};

}  // namespace orlix::json
