// Reads a session's sets in set order.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE INDEX IF NOT EXISTS "idx_workout_sets_session_number" ON "workout_sets" ("session_id", "set_number");
)sql";

}  // namespace

Migration m20260726_000068_index_workout_set_hydration() {
  return script_migration("m20260726_000068_index_workout_set_hydration", kUp);
}

}  // namespace orlix::db::migration
