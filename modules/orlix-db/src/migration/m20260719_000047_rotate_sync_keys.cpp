// Marks a pending key rotation of a sync account and the device tied to it.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "sync_accounts" ADD COLUMN "rotation_pending" boolean NOT NULL DEFAULT FALSE;
ALTER TABLE "sync_accounts" ADD COLUMN "rotated_by_device_id" varchar(36);
CREATE INDEX IF NOT EXISTS "idx_sync_objects_user_key_epoch" ON "sync_objects" ("user_id", "key_epoch");
)sql";

}  // namespace

Migration m20260719_000047_rotate_sync_keys() {
  return script_migration("m20260719_000047_rotate_sync_keys", kUp);
}

}  // namespace orlix::db::migration
