// The id of an exercise in the exercise catalogues, unique where present.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "exercises" ADD COLUMN "catalog_id" varchar(160);
CREATE UNIQUE INDEX IF NOT EXISTS uq_exercises_catalog_id ON exercises(catalog_id) WHERE catalog_id IS NOT NULL;
)sql";

}  // namespace

Migration m20260719_000054_add_exercise_catalog_ids() {
  return script_migration("m20260719_000054_add_exercise_catalog_ids", kUp);
}

}  // namespace orlix::db::migration
