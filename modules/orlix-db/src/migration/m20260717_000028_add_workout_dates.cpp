// The calendar day a workout counts for, filled for existing sessions from the local date of their start.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "workout_sessions" ADD COLUMN "workout_date" date_text;
UPDATE workout_sessions SET workout_date = DATE(started_at, 'localtime') WHERE workout_date IS NULL;
CREATE INDEX IF NOT EXISTS "idx_workout_sessions_user_date" ON "workout_sessions" ("user_id", "workout_date");
)sql";

}  // namespace

Migration m20260717_000028_add_workout_dates() {
  return script_migration("m20260717_000028_add_workout_dates", kUp);
}

}  // namespace orlix::db::migration
