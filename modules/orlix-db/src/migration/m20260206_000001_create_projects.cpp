// Projects that group notes and tasks; a user has at most one project of a name.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "projects" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "name" varchar(200) NOT NULL,
  "description" text NULL,
  "status" varchar(20) NOT NULL DEFAULT 'active',
  "health" varchar(10) NOT NULL DEFAULT 'green',
  "icon_emoji" varchar(10) NULL,
  "created_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "updated_at" timestamp_with_timezone_text NULL,
  "archived_at" timestamp_with_timezone_text NULL
);
CREATE UNIQUE INDEX "idx_projects_user_name" ON "projects" ("user_id", "name");
CREATE INDEX "idx_projects_user_status" ON "projects" ("user_id", "status");
)sql";

}  // namespace

Migration m20260206_000001_create_projects() {
  return script_migration("m20260206_000001_create_projects", kUp);
}

}  // namespace orlix::db::migration
