// Marks a pending erasure of a sync account's cloud data.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "sync_accounts" ADD COLUMN "deletion_pending" boolean NOT NULL DEFAULT FALSE;
)sql";

}  // namespace

Migration m20260719_000050_fence_sync_erasure() {
  return script_migration("m20260719_000050_fence_sync_erasure", kUp);
}

}  // namespace orlix::db::migration
