// A public key per device for checking its signed requests, and the nonces it has used; nonces go with their
// device.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
ALTER TABLE "sync_devices" ADD COLUMN "auth_public_key" varchar(64) NOT NULL DEFAULT '';
CREATE TABLE IF NOT EXISTS "sync_device_nonces" (
  "user_id" bigint NOT NULL,
  "device_id" varchar(36) NOT NULL,
  "nonce" varchar(36) NOT NULL,
  "expires_at" timestamp_with_timezone_text NOT NULL,
  "created_at" timestamp_with_timezone_text NOT NULL,
  PRIMARY KEY ("user_id", "device_id", "nonce"),
  FOREIGN KEY ("user_id", "device_id") REFERENCES "sync_devices" ("user_id", "device_id") ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS "idx_sync_device_nonces_expiry" ON "sync_device_nonces" ("expires_at");
)sql";

}  // namespace

Migration m20260719_000053_authenticate_sync_devices() {
  return script_migration("m20260719_000053_authenticate_sync_devices", kUp);
}

}  // namespace orlix::db::migration
