#include "orlix/tasks/repository/task_repo.h"

#include "orlix/core/log.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/field_codec.h"

namespace orlix::tasks {
namespace {

constexpr std::string_view kTarget = "orlix_tasks::repository::task_repo";

}  // namespace

Result<std::uint64_t> TaskRepository::delete_by_note_id_on(db::Connection& conn, std::int64_t note_id,
                                                           std::int64_t user_id) const {
  auto changed = db::execute_bound(
      conn, "UPDATE tasks SET deleted_at = ? WHERE note_id = ? AND user_id = ? AND deleted_at IS NULL",
      {db::encode_field(clock_->now()), db::SqlValue(note_id), db::SqlValue(user_id)});
  if (!changed) return std::move(changed).error();
  const auto rows = static_cast<std::uint64_t>(*changed);
  if (rows != 0) log::info(kTarget, "Tasks soft deleted for note note_id={} rows={}", note_id, rows);
  return rows;
}

}  // namespace orlix::tasks
