// Stored object ciphertext per sync account, in characters of its text form, counted once from the existing
// objects.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "sync_accounts" ADD COLUMN "metadata_ciphertext_chars" bigint NOT NULL DEFAULT 0;
UPDATE sync_accounts
SET metadata_ciphertext_chars = COALESCE(
  (SELECT SUM(LENGTH(sync_objects.ciphertext)) FROM sync_objects WHERE sync_objects.user_id = sync_accounts.user_id),
  0
);
)sql";

}  // namespace

Migration m20260719_000049_count_sync_metadata() {
  return script_migration("m20260719_000049_count_sync_metadata", kUp);
}

}  // namespace orlix::db::migration
