// Owner keys on exercises and personal records. A record takes the owner of its set's session; a custom
// exercise takes an owner only when the sessions that use it agree on exactly one.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "exercises" ADD COLUMN "owner_key" varchar(255);
ALTER TABLE "personal_records" ADD COLUMN "owner_key" varchar(255);
UPDATE personal_records
SET owner_key = (
  SELECT s.owner_key
  FROM workout_sets ws
  JOIN workout_sessions s ON s.id = ws.session_id
  WHERE ws.id = personal_records.set_id
)
WHERE owner_key IS NULL AND set_id IS NOT NULL;
UPDATE exercises
SET owner_key = (
  SELECT MIN(s.owner_key)
  FROM workout_sets ws
  JOIN workout_sessions s ON s.id = ws.session_id
  WHERE ws.exercise_id = exercises.id AND s.owner_key IS NOT NULL AND s.owner_key <> ''
)
WHERE is_custom = 1
  AND owner_key IS NULL
  AND (
    SELECT COUNT(DISTINCT s.owner_key)
    FROM workout_sets ws
    JOIN workout_sessions s ON s.id = ws.session_id
    WHERE ws.exercise_id = exercises.id AND s.owner_key IS NOT NULL AND s.owner_key <> ''
  ) = 1;
CREATE INDEX IF NOT EXISTS "idx_exercises_owner_name" ON "exercises" ("owner_key", "name");
CREATE INDEX IF NOT EXISTS "idx_personal_records_owner_achieved" ON "personal_records" ("owner_key", "achieved_at");
)sql";

}  // namespace

Migration m20260719_000044_scope_fitness_ownership() {
  return script_migration("m20260719_000044_scope_fitness_ownership", kUp);
}

}  // namespace orlix::db::migration
