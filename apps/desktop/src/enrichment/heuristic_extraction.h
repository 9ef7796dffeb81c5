// The rule-based extraction of a note's text, the last stage of every extraction cascade: no network, no model,
// no I/O; only the workout date and the due dates of action items read the clock (UTC "today").
//   CoreExtraction record = dictation::heuristic_core_extraction(transcript, state.clock());
//   if (dictation::looks_like_workout_log(transcript)) ...
// Words and phrases are compared on lower-cased copies of the text: a "contains" test is a plain substring
// search (so "during" contains "dur"), a token test compares whole words. Pure; safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "records/core_extraction.h"
#include "orlix/ai/extraction_result.h"
#include "orlix/ai/workout_data.h"
#include "orlix/core/clock.h"

namespace orlix::enrichment {

// Source heuristic, prompt version "heuristic-v1", no meeting recap and no embedding. The title falls back to
// "Voice note" and the summary to "No clear content extracted." when the text is blank. Never fails. A stop
// requested on `stop` ends the workout parse at its next pass, leaving the record without a workout.
records::CoreExtraction heuristic_core_extraction(std::string_view transcript, const time::Clock& clock,
                                                  std::stop_token stop = {});

// True when the text reads as a training log, in English or French: set notation ("3 x 10", "3x10") or a
// strength word, together with an exercise word; a cardio word with a unit word; or a phrase such as
// "workout log" or "séance de sport".
bool looks_like_workout_log(std::string_view transcript);

// The workout of a text that looks like a training log and whose parse carries some measurement: one exercise
// per name (ASCII case ignored), sorted by name, with its first measures (pounds turned into kilograms), the
// circuit blocks found in the text, the total duration in whole minutes (rounded up, from 60 s), the effort
// named in the text and today's UTC date. Nothing otherwise, and nothing once a stop is requested on `stop`. The
// parse reads the text's first workouts::kWorkoutVoiceMaxChars characters.
std::optional<ai::WorkoutData> build_workout_data_from_parser(std::string_view transcript, const time::Clock& clock,
                                                              std::stop_token stop = {});

// Workout when `workout` is given; meeting for a text of at least 12 words with two speaker labels, a meeting
// phrase, or a meeting-context phrase together with a discussion phrase; then task (a task cue, or any action
// item), journal (a journal cue) or other. Never personal or idea.
ai::NoteContentType infer_content_type_heuristic(std::string_view transcript, const ai::WorkoutData* workout,
                                                 std::size_t action_item_count);

// The text when it has at most `max_chars` code points; else its first `max_chars` - 1 code points and "…", so
// exactly `max_chars` code points (empty when `max_chars` is 0).
std::string truncate_with_ellipsis(std::string_view text, std::size_t max_chars);

}  // namespace orlix::enrichment
