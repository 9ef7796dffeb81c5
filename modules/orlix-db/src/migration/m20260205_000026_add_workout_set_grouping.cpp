// Groups sets into blocks (circuits) and rounds.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Appends four nullable columns to workout_sets, so rows that already exist read null in each of
// them until something fills them in. The statements run as one script under the migration's name.
constexpr std::string_view kUp = R"sql(
ALTER TABLE "workout_sets" ADD COLUMN "block_index" integer;
ALTER TABLE "workout_sets" ADD COLUMN "block_label" text;
ALTER TABLE "workout_sets" ADD COLUMN "round_number" integer;
ALTER TABLE "workout_sets" ADD COLUMN "sequence_number" integer;
)sql";

}  // namespace

Migration m20260205_000026_add_workout_set_grouping() {
  return script_migration("m20260205_000026_add_workout_set_grouping", kUp);
}

}  // namespace orlix::db::migration
