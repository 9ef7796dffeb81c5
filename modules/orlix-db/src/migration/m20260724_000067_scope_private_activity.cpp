// Scopes contacts and the activity tables to the signed-in account, and makes the user-keyed unique indexes
// owner-keyed. Rows without an owner key are distinct in the new unique indexes, so rows written before never
// conflict; projects without an owner stay unique per user.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE contacts ADD COLUMN owner_key TEXT;
ALTER TABLE notifications ADD COLUMN owner_key TEXT;
ALTER TABLE activity_log ADD COLUMN owner_key TEXT;
ALTER TABLE heartbeat_runs ADD COLUMN owner_key TEXT;
ALTER TABLE daily_stats ADD COLUMN owner_key TEXT;
ALTER TABLE user_streaks ADD COLUMN owner_key TEXT;
DROP INDEX IF EXISTS idx_projects_user_name;
CREATE UNIQUE INDEX IF NOT EXISTS idx_projects_owner_name ON projects(owner_key, name) WHERE owner_key IS NOT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS idx_projects_legacy_user_name ON projects(user_id, name) WHERE owner_key IS NULL;
CREATE INDEX IF NOT EXISTS idx_contacts_owner_name ON contacts(owner_key, name);
CREATE INDEX IF NOT EXISTS idx_notifications_owner_pending ON notifications(owner_key, sent_at, scheduled_at);
CREATE INDEX IF NOT EXISTS idx_activity_log_owner_date ON activity_log(owner_key, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_heartbeat_runs_owner_started ON heartbeat_runs(owner_key, started_at DESC);
DROP INDEX IF EXISTS idx_daily_stats_user_date;
CREATE UNIQUE INDEX IF NOT EXISTS idx_daily_stats_owner_date ON daily_stats(owner_key, date);
DROP INDEX IF EXISTS idx_user_streaks_user_type;
CREATE UNIQUE INDEX IF NOT EXISTS idx_user_streaks_owner_type ON user_streaks(owner_key, streak_type);
)sql";

}  // namespace

Migration m20260724_000067_scope_private_activity() {
  return script_migration("m20260724_000067_scope_private_activity", kUp);
}

}  // namespace orlix::db::migration
