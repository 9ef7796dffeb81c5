// Per-sport metrics of a set and its failed flag. SQLite takes one change per ALTER TABLE.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// SQLite adds a NOT NULL column only with a non-NULL default, hence DEFAULT FALSE on "is_failed";
// existing sets then read as 0, not failed. The other columns are nullable and read NULL for
// existing sets, which keeps "not measured" apart from a measured 0.
constexpr std::string_view kUp = R"sql(
ALTER TABLE "workout_sets" ADD COLUMN "rir" integer;
ALTER TABLE "workout_sets" ADD COLUMN "tempo" text;
ALTER TABLE "workout_sets" ADD COLUMN "pace_sec_per_km" integer;
ALTER TABLE "workout_sets" ADD COLUMN "speed_kmh" float;
ALTER TABLE "workout_sets" ADD COLUMN "split_time_seconds" integer;
ALTER TABLE "workout_sets" ADD COLUMN "rest_seconds" integer;
ALTER TABLE "workout_sets" ADD COLUMN "heart_rate_avg" integer;
ALTER TABLE "workout_sets" ADD COLUMN "heart_rate_max" integer;
ALTER TABLE "workout_sets" ADD COLUMN "power_watts" integer;
ALTER TABLE "workout_sets" ADD COLUMN "calories" integer;
ALTER TABLE "workout_sets" ADD COLUMN "cadence_rpm" integer;
ALTER TABLE "workout_sets" ADD COLUMN "stroke_rate" integer;
ALTER TABLE "workout_sets" ADD COLUMN "stroke_count" integer;
ALTER TABLE "workout_sets" ADD COLUMN "swolf" integer;
ALTER TABLE "workout_sets" ADD COLUMN "rowing_spm" integer;
ALTER TABLE "workout_sets" ADD COLUMN "drag_factor" integer;
ALTER TABLE "workout_sets" ADD COLUMN "is_failed" boolean NOT NULL DEFAULT FALSE;
)sql";

}  // namespace

// Runs after `m20240101_000013_create_fitness`, which creates the table. ADD COLUMN has no IF NOT
// EXISTS form, so a second run stops at "rir" with a duplicate column error.
Migration m20260204_000025_extend_workout_sets() {
  return script_migration("m20260204_000025_extend_workout_sets", kUp);
}

}  // namespace orlix::db::migration
