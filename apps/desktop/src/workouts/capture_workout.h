// Workout helpers of the capture pipeline: settling the date of a workout that an extraction found in a
// capture, and reading circuit blocks ("3 rounds of 10 push-ups and 15 squats") straight from a transcript.
//   normalize_deferred_workout_date(extraction.workout, extraction.source, capture_date);
//   if (auto blocks = derive_workout_blocks_from_transcript(transcript)) workout.blocks = std::move(*blocks);
// Pure; safe on any thread.
#pragma once

#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "records/core_extraction.h"
#include "orlix/ai/workout_data.h"
#include "orlix/core/timestamp.h"

namespace orlix::workouts {

// Puts the capture date ("YYYY-MM-DD") on the workout when it has no date, when its date is no real
// "YYYY-MM-DD" day, or whenever the extraction is heuristic (its dates are guesses). No workout: unchanged.
void normalize_deferred_workout_date(std::optional<ai::WorkoutData>& workout, records::CoreExtractionSource source,
                                     time::Date capture_date);

// One "Circuit" block when the parsed transcript names at least two distinct exercises and a round count of at
// least 2 (the largest one found); its items are the parsed exercises in order, pounds turned into kilograms.
// Nothing otherwise, and nothing once a stop is requested on `stop`. The parse reads the transcript's first
// kWorkoutVoiceMaxChars characters.
std::optional<std::vector<ai::WorkoutBlock>> derive_workout_blocks_from_transcript(std::string_view transcript,
                                                                                std::stop_token stop = {});

}  // namespace orlix::workouts
