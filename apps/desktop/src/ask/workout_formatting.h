// How structured Ask answers write sets, records and table cells, in French or English.
//   format_exercise_set_summary(1, sets, {{1, "Squat"}}, false)  -> "Squat : 3 sets · 24 reps · up to 80 kg"
//   format_record_metric(record, false)                         -> "1:02:05" for a fastest_time of 3725 s
//   markdown_table_cell("a|b_c")                                -> "a\|b\_c"
// Pure functions; safe on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/fitness/personal_record.h"
#include "orlix/fitness/workout_set.h"

namespace orlix::ask {

using ExerciseNames = std::map<std::int64_t, std::string>;

// One line per exercise, in the order each exercise first appears; a group keeps the order of its sets.
std::vector<std::string> summarize_workout_sets(std::span<const fitness::workout_set::Model> sets,
                                                const ExerciseNames& names, bool is_french);

// "{label} : {parts joined by " · "}": repetitions, load, distance, duration, stroke rate and energy, each when
// the sets carry it, with the number of sets first when the repetitions are not uniform.
std::string format_exercise_set_summary(std::int64_t exercise_id, std::span<const fitness::workout_set::Model> sets,
                                        const ExerciseNames& names, bool is_french);

// The record's value in the unit of its kind ("82.5 kg × 5", "5:30/km", "1.50 km").
std::string format_record_metric(const fitness::personal_record::Model& record, bool is_french);

// One line of text that cannot break a Markdown table: line breaks and runs of white space become one space, and
// * < > [ ] \ _ ` | ~ are escaped with a backslash.
std::string markdown_table_cell(std::string_view text);

}  // namespace orlix::ask
