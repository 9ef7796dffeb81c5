// The workout parser: one spoken or typed workout text, French or English, becomes ParsedExercise records:
// the exercise it names (matched against the curated list), sets, repetitions, load and the measurements it
// mentions. It tries five strategies in turn, each with its own confidence: sets first ("3x10 squat at
// 80 kg", 0.85), repetitions first ("8 reps at 60kg x 4 sets", 0.82), one exercise per phrase ("bench 80 kg x
// 8, squat 100 kg x 5", 0.8), a named exercise with a duration or distance ("Running 5 km", 0.7) and a last
// resort (0.5). The whole text is searched at once; it is never split into lines.
//   const auto parser = WorkoutParser::with_exercises(seed::get_exercises());
//   for (const ParsedExercise& e : parser.parse("squat 3x5 entre 80 et 90 kg")) ...
// Units: a duration is read only before a time word ("s", "sec", "secondes", "min", "minutes", "h", "hours",
// "heures"), a distance only before a distance word ("m", "mètres", "km", "mi", "miles"; miles become metres).
// One parse gives at most kMaxParsedRecords records.
// A parser is immutable: parse() may run on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/fitness/exercise.h"
#include "orlix/fitness/seed.h"

namespace orlix::fitness {

namespace detail {
struct ParserPatterns;
}

struct ParsedExercise {
  std::string exercise_name;             // the matched curated name, or a name taken from the text
  std::optional<std::string> notes;      // "weight range {min}-{max}" when the load came from a range
  std::optional<std::int32_t> set_number;  // 1-based; only from the sets-first and repetitions-first strategies
  std::optional<std::int32_t> reps;
  std::optional<float> weight;           // as written, in kilograms or pounds (weight_in_pounds); never converted
  std::optional<float> rpe;
  std::optional<std::int32_t> rir;
  std::optional<std::int32_t> duration_seconds;
  std::optional<float> distance_meters;
  std::optional<std::int32_t> pace_sec_per_km;
  std::optional<float> speed_kmh;
  std::optional<std::int32_t> heart_rate;
  std::optional<std::int32_t> power_watts;
  std::optional<std::int32_t> calories;
  std::optional<std::int32_t> laps;
  std::optional<std::int32_t> rounds;
  std::optional<std::int32_t> time_cap_seconds;
  float confidence = 0;         // 0.85, 0.82, 0.8, 0.7 or 0.5, by the strategy that produced the record
  bool weight_in_pounds = false;  // kilograms = weight * 0.453592
  bool is_warmup = false;         // the text names a warm-up (same on every record of one parse)
  bool is_pr = false;             // the text mentions a personal record
  ExerciseCategory category = ExerciseCategory::Other;

  friend bool operator==(const ParsedExercise&, const ParsedExercise&) = default;
};

// The most records one text can produce: a preview of more sets than this is refused anyway, and a number
// such as "100000x5" must not turn into a hundred thousand records.
inline constexpr std::size_t kMaxParsedRecords = 120;

class WorkoutParser {
 public:
  // Takes the known exercises (normally seed::get_exercises()) in their order and compiles the fixed patterns
  // once. The patterns always compile; a failure would be a defect and aborts.
  static WorkoutParser with_exercises(std::vector<SeedExercise> known_exercises);

  // The records for one text, possibly none (no exercise can be named). Never fails. Every pattern reads the
  // text in linear time, so even one very long word is answered soon; a stop requested on `stop` ends the
  // parse at the next of its passes, with no records.
  std::vector<ParsedExercise> parse(std::string_view text, std::stop_token stop = {}) const;

  WorkoutParser(WorkoutParser&&) noexcept;
  WorkoutParser& operator=(WorkoutParser&&) noexcept;
  ~WorkoutParser();

 private:
  WorkoutParser(std::vector<SeedExercise> known_exercises, std::unique_ptr<const detail::ParserPatterns> patterns);

  std::vector<SeedExercise> known_exercises_;
  std::unique_ptr<const detail::ParserPatterns> patterns_;
};

}  // namespace orlix::fitness
