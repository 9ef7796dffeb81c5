// Stored change ciphertext and change count per sync account, counted once from the existing changes.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "sync_accounts" ADD COLUMN "change_ciphertext_chars" bigint NOT NULL DEFAULT 0;
ALTER TABLE "sync_accounts" ADD COLUMN "change_envelope_count" bigint NOT NULL DEFAULT 0;
UPDATE sync_accounts
SET change_ciphertext_chars = COALESCE(
      (SELECT SUM(LENGTH(sync_changes.ciphertext)) FROM sync_changes WHERE sync_changes.user_id = sync_accounts.user_id),
      0
    ),
    change_envelope_count = COALESCE(
      (SELECT COUNT(*) FROM sync_changes WHERE sync_changes.user_id = sync_accounts.user_id),
      0
    );
)sql";

}  // namespace

Migration m20260719_000051_count_sync_change_storage() {
  return script_migration("m20260719_000051_count_sync_change_storage", kUp);
}

}  // namespace orlix::db::migration
