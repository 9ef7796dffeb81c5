// Indexes for the service's clean-up scans of assets.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE INDEX IF NOT EXISTS "idx_sync_assets_cleanup_updated" ON "sync_assets" ("user_id", "status", "deleted_at", "updated_at");
CREATE INDEX IF NOT EXISTS "idx_sync_assets_cleanup_created" ON "sync_assets" ("user_id", "status", "created_at");
)sql";

}  // namespace

Migration m20260719_000052_index_sync_asset_cleanup() {
  return script_migration("m20260719_000052_index_sync_asset_cleanup", kUp);
}

}  // namespace orlix::db::migration
