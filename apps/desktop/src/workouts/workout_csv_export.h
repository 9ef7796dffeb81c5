// The caller's workouts (one row per set) and personal records as CSV text with a suggested file name. Nothing
// is written to disk; the front end decides where the text goes.
//   auto exported = workouts_csv_export(state);  if (!exported) return exported.error();
#pragma once

#include "app/app_state.h"
#include "records/command_replies.h"
#include "workouts/workout_failure.h"

namespace orlix::workouts {

// One row per set of the session owner's 10000 latest sessions (a session without sets gets one row of empty
// set columns); free text is quoted and kept from running as a formula. "workouts_export_YYYYMMDD_HHMMSS.csv".
WorkoutResult<records::CsvExportResponse> workouts_csv_export(const app::AppState& state);

// One row per personal record, the 10000 latest achievements. "prs_export_YYYYMMDD_HHMMSS.csv".
WorkoutResult<records::CsvExportResponse> personal_records_csv_export(const app::AppState& state);

}  // namespace orlix::workouts
