// The audio assets a device stopped referring to when a new key replaced the one they were sealed under: each
// is deleted from the service once the recording's new asset is referred to by a document the service holds.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "sync_replaced_assets" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "account_scope" varchar(255) NOT NULL,
  "asset_id" varchar(36) NOT NULL,
  "recording_id" bigint NOT NULL,
  "created_at" timestamp_with_timezone_text NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_sync_replaced_assets_account_asset" ON "sync_replaced_assets" ("account_scope", "asset_id");
)sql";

}  // namespace

Migration m20261230_000077_keep_replaced_audio_assets() {
  return script_migration("m20261230_000077_keep_replaced_audio_assets", kUp);
}

}  // namespace orlix::db::migration
