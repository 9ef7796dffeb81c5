/*
 * Renders the caller's tasks as CSV in memory: the scope is read first, then one page of rows is
 * fetched over a connection taken from the state, and each row is appended after the header. A
 * failed connection or query returns before any text is built.
 */
#include "tasks/task_csv_export.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "orlix/tasks/repository/task_repo.h"
#include "records/csv_fields.h"
#include "records/task_response.h"
#include "tasks/task_scope.h"

namespace orlix::tasks {
namespace {

constexpr std::uint64_t kMaxExportedRows = 10000;

// Column names must stay in the order of the calls in append_task_line, which writes values by
// position only.
constexpr std::string_view kTaskHeader =
    "id,title,description,status,priority,assignee,due_date,due_time,created_at,completed_at\n";

void append_task_line(std::string& out, const tasks::task::Model& task) {
  records::exports::CsvLine line(out);
  line.integer(task.id);
  line.text(task.title);
  line.text(task.description);
  line.word(records::task_reply_text(task.status));
  line.word(records::task_reply_text(task.priority));
  line.text(task.assignee);
  line.date(task.due_date);
  line.time_of_day(task.due_time);
  line.instant(task.created_at);
  line.instant(task.completed_at);
  line.end();
}

}  // namespace

TaskRoomResult<records::CsvExportResponse> tasks_csv_export(const app::AppState& state) {
  const tasks::TaskScope scope = tasks::task_scope_of(state);
  auto conn = state.db()->acquire();
  if (!conn) return task_failure(TaskError::database(conn.error()));
  const tasks::TaskQuery mine{.user_id = scope.user_id, .owner_key = scope.owner_key};
  // Offset 0 with this limit makes a single read; with 12000 tasks the reply holds the first
  // 10000, and its row_count is 10000 rather than the total.
  auto page = tasks::TaskRepository(state.clock()).list_page(**conn, mine, 0, kMaxExportedRows);
  if (!page) return task_failure(page.error());

  records::CsvExportResponse reply{.csv = std::string(kTaskHeader), .row_count = page->rows.size()};
  for (const auto& task : page->rows) append_task_line(reply.csv, task);
  reply.filename = records::exports::export_file_name("tasks_export_", state.clock().now());
  return reply;
}

}  // namespace orlix::tasks
