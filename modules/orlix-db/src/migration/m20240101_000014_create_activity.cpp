// Activity log, background check runs, notifications, streaks and daily statistics. The two unique indexes
// make one streak row per user and kind and one statistics row per user and day.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// The key columns of both unique indexes are NOT NULL, which matters because SQLite treats NULLs
// as distinct and would let them repeat. A second "daily_stats" row for user 1 and '2024-05-01'
// fails, so writers must update or upsert, and an upsert on ("user_id", "date") needs this index
// as its conflict target. Days are compared as text: '2024-5-1' would count as another day.
// Counters start at 0, so a row needs only its user and date, while "productivity_score" stays
// NULL until it is set.
constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "activity_log" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "activity_type" varchar(50) NOT NULL,
  "entity_type" varchar(30),
  "entity_id" bigint,
  "metadata" text,
  "created_at" timestamp_with_timezone_text NOT NULL
);
CREATE TABLE IF NOT EXISTS "heartbeat_runs" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "started_at" timestamp_with_timezone_text NOT NULL,
  "ended_at" timestamp_with_timezone_text,
  "checks_performed" text,
  "notifications_sent" integer NOT NULL DEFAULT 0,
  "status" varchar(20) NOT NULL DEFAULT 'running',
  "error" text
);
CREATE TABLE IF NOT EXISTS "notifications" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "type" varchar(30) NOT NULL,
  "title" text NOT NULL,
  "body" text,
  "data" text,
  "priority" varchar(20) NOT NULL DEFAULT 'normal',
  "channel" varchar(20) NOT NULL DEFAULT 'push',
  "scheduled_at" timestamp_with_timezone_text,
  "sent_at" timestamp_with_timezone_text,
  "read_at" timestamp_with_timezone_text,
  "created_at" timestamp_with_timezone_text NOT NULL
);
CREATE TABLE IF NOT EXISTS "user_streaks" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "streak_type" varchar(30) NOT NULL,
  "current_streak" integer NOT NULL DEFAULT 0,
  "longest_streak" integer NOT NULL DEFAULT 0,
  "last_activity_date" date_text,
  "updated_at" timestamp_with_timezone_text NOT NULL
);
CREATE TABLE IF NOT EXISTS "daily_stats" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "date" date_text NOT NULL,
  "tasks_created" integer NOT NULL DEFAULT 0,
  "tasks_completed" integer NOT NULL DEFAULT 0,
  "notes_created" integer NOT NULL DEFAULT 0,
  "workouts_logged" integer NOT NULL DEFAULT 0,
  "prs_achieved" integer NOT NULL DEFAULT 0,
  "total_volume" float NOT NULL DEFAULT 0.0,
  "productivity_score" integer
);
CREATE INDEX IF NOT EXISTS "idx_activity_log_user_date" ON "activity_log" ("user_id", "created_at");
CREATE INDEX IF NOT EXISTS "idx_activity_log_type" ON "activity_log" ("activity_type");
CREATE INDEX IF NOT EXISTS "idx_notifications_user_pending" ON "notifications" ("user_id", "sent_at");
CREATE UNIQUE INDEX IF NOT EXISTS "idx_user_streaks_user_type" ON "user_streaks" ("user_id", "streak_type");
CREATE UNIQUE INDEX IF NOT EXISTS "idx_daily_stats_user_date" ON "daily_stats" ("user_id", "date");
)sql";

}  // namespace

// A new "heartbeat_runs" row reads 'running' by default, so the writer has to set "status" and
// "ended_at" when the run finishes. `idx_notifications_user_pending` holds sent rows too; within
// one user, those with a NULL "sent_at" sort first and can be found together.
Migration m20240101_000014_create_activity() {
  return script_migration("m20240101_000014_create_activity", kUp);
}

}  // namespace orlix::db::migration
