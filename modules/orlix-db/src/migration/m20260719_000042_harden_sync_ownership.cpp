// Owner keys on projects, tasks and workout sessions, so sync can scope them to an account, and the remote
// header kept with a conflict.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "projects" ADD COLUMN "owner_key" varchar(255);
CREATE INDEX IF NOT EXISTS "idx_projects_owner_key" ON "projects" ("owner_key");
ALTER TABLE "tasks" ADD COLUMN "owner_key" varchar(255);
CREATE INDEX IF NOT EXISTS "idx_tasks_owner_key" ON "tasks" ("owner_key");
ALTER TABLE "workout_sessions" ADD COLUMN "owner_key" varchar(255);
CREATE INDEX IF NOT EXISTS "idx_workout_sessions_owner_key" ON "workout_sessions" ("owner_key");
ALTER TABLE "sync_conflicts" ADD COLUMN "remote_header_json" text NOT NULL DEFAULT '{}';
)sql";

}  // namespace

Migration m20260719_000042_harden_sync_ownership() {
  return script_migration("m20260719_000042_harden_sync_ownership", kUp);
}

}  // namespace orlix::db::migration
