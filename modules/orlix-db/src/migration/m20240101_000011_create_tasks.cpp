// Action items, extracted from notes or entered by hand. `note_id` is a plain id, so tasks outlive their note.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "tasks" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "note_id" bigint NULL,
  "user_id" bigint NOT NULL,
  "title" text NOT NULL,
  "description" text NULL,
  "status" varchar(20) NOT NULL DEFAULT 'pending',
  "priority" varchar(10) NOT NULL DEFAULT 'medium',
  "assignee" text NULL,
  "due_date" date_text NULL,
  "due_time" time_text NULL,
  "source_text" text NULL,
  "confidence" float NULL,
  "created_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "updated_at" timestamp_with_timezone_text NULL,
  "completed_at" timestamp_with_timezone_text NULL,
  "deleted_at" timestamp_with_timezone_text NULL
);
CREATE INDEX "idx_tasks_user_status" ON "tasks" ("user_id", "status");
CREATE INDEX "idx_tasks_due_date" ON "tasks" ("due_date");
)sql";

}  // namespace

Migration m20240101_000011_create_tasks() {
  return script_migration("m20240101_000011_create_tasks", kUp);
}

}  // namespace orlix::db::migration
