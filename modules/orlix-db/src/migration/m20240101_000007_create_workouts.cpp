// The first, flat workout table: one row per exercise entry. Rows outlive their note.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "workouts" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "note_id" bigint NULL,
  "exercise" varchar NOT NULL,
  "sets" integer NOT NULL,
  "reps" integer NOT NULL,
  "weight_kg" float NULL,
  "duration_sec" integer NULL,
  "created_at" timestamp_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY ("note_id") REFERENCES "notes" ("id") ON DELETE SET NULL
);
)sql";

}  // namespace

Migration m20240101_000007_create_workouts() {
  return script_migration("m20240101_000007_create_workouts", kUp);
}

}  // namespace orlix::db::migration
