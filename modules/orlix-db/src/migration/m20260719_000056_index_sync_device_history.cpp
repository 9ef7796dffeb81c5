// Lists a user's devices by revocation and registration time.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE INDEX IF NOT EXISTS "idx_sync_devices_user_revoked_created" ON "sync_devices" ("user_id", "revoked_at", "created_at");
)sql";

}  // namespace

Migration m20260719_000056_index_sync_device_history() {
  return script_migration("m20260719_000056_index_sync_device_history", kUp);
}

}  // namespace orlix::db::migration
