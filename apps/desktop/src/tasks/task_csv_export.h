// The caller's tasks as CSV text with a suggested file name. Nothing is written to disk; the front end decides
// where the text goes.
//   auto exported = tasks_csv_export(state);  if (!exported) return exported.error();
#pragma once

#include "app/app_state.h"
#include "records/command_replies.h"
#include "tasks/task_failure.h"

namespace orlix::tasks {

// One row per live task of the caller, the first 10000 in the task list's order; free text is quoted and kept
// from running as a formula. "tasks_export_YYYYMMDD_HHMMSS.csv". Blocks on the database.
TaskRoomResult<records::CsvExportResponse> tasks_csv_export(const app::AppState& state);

}  // namespace orlix::tasks
