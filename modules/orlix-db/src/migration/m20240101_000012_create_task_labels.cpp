// Labels of tasks and their assignments. Neither side is a foreign key: assignments stay when a task or label
// goes.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "task_labels" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "name" text NOT NULL,
  "color" text NOT NULL DEFAULT '#3B82F6',
  "created_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS "task_label_assignments" (
  "task_id" bigint NOT NULL,
  "label_id" bigint NOT NULL,
  PRIMARY KEY ("task_id", "label_id")
);
CREATE INDEX "idx_task_labels_user" ON "task_labels" ("user_id");
)sql";

}  // namespace

Migration m20240101_000012_create_task_labels() {
  return script_migration("m20240101_000012_create_task_labels", kUp);
}

}  // namespace orlix::db::migration
