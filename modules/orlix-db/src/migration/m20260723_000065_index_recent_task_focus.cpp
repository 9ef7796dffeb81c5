// Serves the queries for an owner's open tasks by due date.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE INDEX IF NOT EXISTS "idx_tasks_owner_user_active_due" ON "tasks" ("owner_key", "user_id", "deleted_at", "status", "due_date");
)sql";

}  // namespace

Migration m20260723_000065_index_recent_task_focus() {
  return script_migration("m20260723_000065_index_recent_task_focus", kUp);
}

}  // namespace orlix::db::migration
