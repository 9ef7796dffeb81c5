// Request counting windows per user and device of a server deployment.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// The unique index leaves room for one row per user and device, so a new window has to overwrite
// the start and count of the old one. The count has no default, so an insert must supply it. The
// index on updated_at finds stale rows across users.
constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "sync_rate_windows" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "device_id" varchar(36) NOT NULL,
  "window_started_at" timestamp_with_timezone_text NOT NULL,
  "request_count" integer NOT NULL,
  "updated_at" timestamp_with_timezone_text NOT NULL,
  FOREIGN KEY ("user_id") REFERENCES "users" ("id") ON DELETE CASCADE
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_sync_rate_windows_user_device" ON "sync_rate_windows" ("user_id", "device_id");
CREATE INDEX IF NOT EXISTS "idx_sync_rate_windows_updated_at" ON "sync_rate_windows" ("updated_at");
)sql";

}  // namespace

Migration m20260719_000045_create_sync_rate_windows() {
  return script_migration("m20260719_000045_create_sync_rate_windows", kUp);
}

}  // namespace orlix::db::migration
