// The workout parser as every road of the app reads a text with it: over the curated exercise list, on at most
// the first kWorkoutVoiceMaxChars characters of the text, and under the caller's stop token. The parser reads
// any length in linear time; the bound keeps what one odd transcript (a pasted book, a stuck dictation) costs
// every road to a moment.
//   const auto parsed = parse_workout_text(transcript, stop);
// Pure; safe on any thread.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string_view>
#include <vector>

#include "orlix/fitness/parser.h"

namespace orlix::workouts {

// The most characters (Unicode scalar values) of a transcript that are read, by the parser and the backend's
// workout extraction alike; the rest is left out. The longest dictation (6 minutes) spoken fast (200 words a
// minute) gives about 7,000, so only a text that was never spoken is cut.
inline constexpr std::size_t kWorkoutVoiceMaxChars = 8192;

// The part of `text` that is read: its first kWorkoutVoiceMaxChars characters, never a character cut in half.
std::string_view workout_text_read(std::string_view text);

// The records of the part of `text` that is read; none once a stop is requested on `stop`.
std::vector<fitness::ParsedExercise> parse_workout_text(std::string_view text, std::stop_token stop);

}  // namespace orlix::workouts
