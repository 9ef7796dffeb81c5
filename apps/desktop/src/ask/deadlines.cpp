/*
 * Writes tasks as a JSON array and maps task errors to Ask failures; the daily digest uses both
 * helpers too. The upcoming list adopts legacy rows, takes a connection and queries the task
 * service, stopping at the first failure, so text is written only once the query has succeeded.
 */
#include "ask/deadlines.h"

#include <optional>

#include "notes/owner_scope.h"
#include "orlix/db/field_codec.h"
#include "orlix/json/writer.h"
#include "orlix/tasks/service/task_service.h"

namespace orlix::ask {
namespace {

void write_deadline(std::string& out, const tasks::task::Model& task, bool with_time) {
  json::ObjectWriter item(out);
  item.field_i64("id", task.id);
  item.field_str("title", task.title);
  item.field_opt_time("due_time", with_time ? task.due_time : std::nullopt);
  item.field_str("priority", db::enum_text(task.priority));
  item.close();
}

}  // namespace

void write_deadline_list(std::string& out, const std::vector<tasks::task::Model>& list, bool with_time) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The comma goes before each item but the first, so an empty list gives [] and no comma
    // trails.
    if (i > 0) out += ',';
    write_deadline(out, list[i], with_time);
  }
  out += ']';
}

AskFailure deadline_error(const tasks::TaskError& e) {
  if (e.kind() == tasks::TaskError::Kind::Validation) return AskFailure(AskFailureKind::InvalidInput, e.message());
  return store_failure(e);
}

AskResult<std::string> upcoming_deadlines_json(db::ConnectionPool& db, const time::Clock& clock,
                                              const AccountContext& account, std::int64_t days) {
  // Must precede the query, which selects by owner key and would not find rows still to be
  // adopted.
  if (auto adopted = notes::ensure_local_owner_scope(db, account.owner_key, account.aliases); !adopted) {
    return store_failure(adopted.error());
  }
  auto conn = db.acquire();
  if (!conn) return store_failure(conn.error());
  auto due = tasks::TaskService(clock).upcoming_deadlines(**conn, account.owner_key, account.user_id, days);
  if (!due) return deadline_error(due.error());
  std::string out;
  write_deadline_list(out, *due, true);
  return out;
}

}  // namespace orlix::ask
