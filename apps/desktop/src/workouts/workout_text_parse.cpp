/*
 * Cuts a text to its readable prefix and runs one shared parser over it; the parser is built on
 * the first call and reused by later ones.
 */
#include "workouts/workout_text_parse.h"

#include <utility>

#include "orlix/core/utf8.h"
#include "orlix/fitness/seed.h"

namespace orlix::workouts {

std::string_view workout_text_read(std::string_view text) {
  return text::utf8::first_chars(text, kWorkoutVoiceMaxChars);
}

std::vector<fitness::ParsedExercise> parse_workout_text(std::string_view text, std::stop_token stop) {
  static const auto parser = fitness::WorkoutParser::with_exercises(fitness::seed::get_exercises());
  return parser.parse(workout_text_read(text), std::move(stop));
}

}  // namespace orlix::workouts
