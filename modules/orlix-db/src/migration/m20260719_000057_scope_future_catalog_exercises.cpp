// A catalogue id is unique among the shared exercises and per owner among the owned ones, so each account can
// hold its own copy of a catalogue exercise.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
DROP INDEX IF EXISTS uq_exercises_catalog_id;
CREATE UNIQUE INDEX IF NOT EXISTS uq_exercises_global_catalog_id ON exercises(catalog_id)
WHERE catalog_id IS NOT NULL AND owner_key IS NULL AND user_id IS NULL;
CREATE UNIQUE INDEX IF NOT EXISTS uq_exercises_scoped_catalog_id ON exercises(owner_key, catalog_id)
WHERE catalog_id IS NOT NULL AND owner_key IS NOT NULL AND user_id IS NOT NULL;
)sql";

}  // namespace

Migration m20260719_000057_scope_future_catalog_exercises() {
  return script_migration("m20260719_000057_scope_future_catalog_exercises", kUp);
}

}  // namespace orlix::db::migration
