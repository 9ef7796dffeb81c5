// The export commands: the caller's tasks, workouts (one row per set) and personal records as CSV text with a
// suggested file name. Nothing is written to disk; the front end decides where the text goes.
#include "commands/all.h"
#include "commands/blocking_command.h"
#include "commands/room_reply.h"
#include "tasks/task_csv_export.h"
#include "workouts/workout_csv_export.h"

namespace orlix::commands {
namespace {

Reply export_tasks_csv(const CommandCall& call) {
  return reply_of(tasks::tasks_csv_export(*call.app.state));
}

Reply export_workouts_csv(const CommandCall& call) {
  return reply_of(workouts::workouts_csv_export(*call.app.state));
}

Reply export_prs_csv(const CommandCall& call) {
  return reply_of(workouts::personal_records_csv_export(*call.app.state));
}

}  // namespace

void register_export_commands(CommandRegistry& registry) {
  // export_tasks_csv {} -> {csv, row_count, filename}: one row per live task of the caller, the first 10000
  // in the task list's order; free text quoted and kept from running as a formula.
  registry.add("export_tasks_csv", on_blocking_pool<export_tasks_csv>);
  // export_workouts_csv {} -> {csv, row_count, filename}: one row per set of the caller's 10000 latest
  // sessions (a session without sets gets one row); free text quoted and kept from running as a formula.
  registry.add("export_workouts_csv", export_workouts_csv);
  // export_prs_csv {} -> {csv, row_count, filename}: one row per record, the 10000 latest achievements.
  registry.add("export_prs_csv", export_prs_csv);
}

}  // namespace orlix::commands
