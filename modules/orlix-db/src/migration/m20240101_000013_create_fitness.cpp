// The structured fitness model. The tables refer to each other by plain ids: keeping them consistent is the
// writers' work, nothing cascades.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Unlike most earlier tables, "created_at" has no default here, so an insert that leaves it out
// fails. SQLite does not enforce the lengths in varchar(20), and it stores the booleans as 0 or 1.
// Nothing makes "set_number" unique within a session, and `idx_personal_records_user_exercise` is
// a plain index, so one user and exercise can have several records. Deleting a session leaves its
// sets behind unless the writer deletes them as well.
constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "exercises" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "name" text NOT NULL,
  "category" varchar(20) NOT NULL DEFAULT 'other',
  "equipment" text,
  "is_custom" boolean NOT NULL DEFAULT FALSE,
  "user_id" bigint,
  "created_at" timestamp_with_timezone_text NOT NULL
);
CREATE TABLE IF NOT EXISTS "workout_sessions" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "note_id" bigint,
  "name" text,
  "started_at" timestamp_with_timezone_text NOT NULL,
  "ended_at" timestamp_with_timezone_text,
  "duration_seconds" bigint,
  "notes" text,
  "created_at" timestamp_with_timezone_text NOT NULL
);
CREATE TABLE IF NOT EXISTS "workout_sets" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "session_id" bigint NOT NULL,
  "exercise_id" bigint NOT NULL,
  "set_number" integer NOT NULL,
  "reps" integer,
  "weight_kg" float,
  "duration_seconds" integer,
  "distance_meters" float,
  "rpe" float,
  "is_warmup" boolean NOT NULL DEFAULT FALSE,
  "is_pr" boolean NOT NULL DEFAULT FALSE,
  "notes" text,
  "created_at" timestamp_with_timezone_text NOT NULL
);
CREATE TABLE IF NOT EXISTS "personal_records" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "exercise_id" bigint NOT NULL,
  "record_type" varchar(20) NOT NULL,
  "value" float NOT NULL,
  "reps" integer,
  "weight_kg" float,
  "set_id" bigint,
  "previous_value" float,
  "improvement_percent" float,
  "achieved_at" timestamp_with_timezone_text NOT NULL,
  "created_at" timestamp_with_timezone_text NOT NULL
);
CREATE INDEX IF NOT EXISTS "idx_exercises_category" ON "exercises" ("category");
CREATE INDEX IF NOT EXISTS "idx_workout_sessions_user" ON "workout_sessions" ("user_id");
CREATE INDEX IF NOT EXISTS "idx_workout_sets_session" ON "workout_sets" ("session_id");
CREATE INDEX IF NOT EXISTS "idx_personal_records_user_exercise" ON "personal_records" ("user_id", "exercise_id");
)sql";

}  // namespace

// Has to run before `m20260204_000025_extend_workout_sets`, which alters "workout_sets". Tables
// and indexes alike use IF NOT EXISTS, so existing ones are skipped by name, even if their columns
// differ from those written here.
Migration m20240101_000013_create_fitness() {
  return script_migration("m20240101_000013_create_fitness", kUp);
}

}  // namespace orlix::db::migration
