// Units of work run by the agents, with their state, cost and times; `idx_agent_tasks_queue` serves picking
// the next pending task.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// In `idx_agent_tasks_queue` the equality column "status" comes first, so the rows of one status
// lie sorted by "priority" and then "created_at". A query that orders these two in opposite
// directions still needs a sort. The default "created_at" has whole seconds, so tasks added within
// one second tie and need "id" as a tie-breaker.
constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "agent_tasks" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "agent_id" varchar(50) NOT NULL,
  "status" varchar(20) NOT NULL DEFAULT 'pending',
  "priority" integer NOT NULL DEFAULT 1,
  "input_json" text NOT NULL,
  "output_json" text NULL,
  "error_message" text NULL,
  "prompt_version" varchar(50) NULL,
  "estimated_cost" integer NULL,
  "actual_cost" integer NULL,
  "created_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "started_at" timestamp_with_timezone_text NULL,
  "completed_at" timestamp_with_timezone_text NULL,
  "cancelled_at" timestamp_with_timezone_text NULL
);
CREATE INDEX "idx_agent_tasks_status" ON "agent_tasks" ("status");
CREATE INDEX "idx_agent_tasks_agent" ON "agent_tasks" ("agent_id");
CREATE INDEX "idx_agent_tasks_queue" ON "agent_tasks" ("status", "priority", "created_at");
)sql";

}  // namespace

// The indexes lack IF NOT EXISTS, so running the script a second time fails.
Migration m20260203_000019_create_agent_tasks() {
  return script_migration("m20260203_000019_create_agent_tasks", kUp);
}

}  // namespace orlix::db::migration
