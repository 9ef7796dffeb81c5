// Links notes and tasks to projects and contacts (plain ids, no foreign keys) and gives tasks the columns of
// an actionable item. The not-null columns carry defaults so existing tasks stay valid.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "notes" ADD COLUMN "project_id" bigint NULL;
CREATE INDEX "idx_notes_project" ON "notes" ("project_id");
ALTER TABLE "tasks" ADD COLUMN "project_id" bigint NULL;
ALTER TABLE "tasks" ADD COLUMN "contact_id" bigint NULL;
ALTER TABLE "tasks" ADD COLUMN "next_action" text NULL;
ALTER TABLE "tasks" ADD COLUMN "review_status" varchar(20) NOT NULL DEFAULT 'auto';
ALTER TABLE "tasks" ADD COLUMN "action_type" varchar(30) NOT NULL DEFAULT 'task';
ALTER TABLE "tasks" ADD COLUMN "action_payload" text NULL;
ALTER TABLE "tasks" ADD COLUMN "scheduled_at" timestamp_with_timezone_text NULL;
CREATE INDEX "idx_tasks_project" ON "tasks" ("project_id");
CREATE INDEX "idx_tasks_contact" ON "tasks" ("contact_id");
CREATE INDEX "idx_tasks_review_status" ON "tasks" ("review_status");
)sql";

}  // namespace

Migration m20260206_000004_add_project_links() {
  return script_migration("m20260206_000004_add_project_links", kUp);
}

}  // namespace orlix::db::migration
