// Encrypted audio containers: the manifest of a recording's remote copy, the service-side assets and their
// parts, and the desktop's own record of its uploads (whose unique index is the conflict target of the upload
// upsert).
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// ALTER TABLE ADD COLUMN has no IF NOT EXISTS form in SQLite, so a second run of this script stops
// at its first statement, although the tables and indexes below would tolerate one. An asset id is
// unique only within its user, so two users may hold the same id. Where foreign keys are enforced,
// deleting a user removes the user's assets, and that in turn removes their parts.
constexpr std::string_view kUp = R"sql(
ALTER TABLE "recordings" ADD COLUMN "remote_asset_manifest_json" text;
CREATE TABLE IF NOT EXISTS "sync_assets" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "asset_id" varchar(36) NOT NULL,
  "object_key" varchar(255) NOT NULL,
  "encrypted_size" bigint NOT NULL,
  "ciphertext_sha256" varchar(64) NOT NULL,
  "status" varchar(24) NOT NULL,
  "multipart_upload_id" text,
  "part_size" bigint NOT NULL,
  "part_count" integer NOT NULL,
  "created_at" timestamp_with_timezone_text NOT NULL,
  "updated_at" timestamp_with_timezone_text NOT NULL,
  "completed_at" timestamp_with_timezone_text,
  "deleted_at" timestamp_with_timezone_text,
  FOREIGN KEY ("user_id") REFERENCES "users" ("id") ON DELETE CASCADE
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_sync_assets_user_asset" ON "sync_assets" ("user_id", "asset_id");
CREATE INDEX IF NOT EXISTS "idx_sync_assets_user_status" ON "sync_assets" ("user_id", "status");
CREATE TABLE IF NOT EXISTS "sync_asset_parts" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "asset_row_id" bigint NOT NULL,
  "part_number" integer NOT NULL,
  "etag" text NOT NULL,
  "size_bytes" bigint NOT NULL,
  "checksum_sha256" varchar(64) NOT NULL,
  "created_at" timestamp_with_timezone_text NOT NULL,
  FOREIGN KEY ("asset_row_id") REFERENCES "sync_assets" ("id") ON DELETE CASCADE
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_sync_asset_parts_number" ON "sync_asset_parts" ("asset_row_id", "part_number");
CREATE TABLE IF NOT EXISTS "sync_asset_transfers" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "account_scope" varchar(255) NOT NULL,
  "asset_id" varchar(36) NOT NULL,
  "recording_id" bigint NOT NULL,
  "direction" varchar(12) NOT NULL,
  "container_path" text NOT NULL,
  "manifest_json" text NOT NULL,
  "status" varchar(24) NOT NULL,
  "attempts" integer NOT NULL DEFAULT 0,
  "last_error" varchar(255),
  "created_at" timestamp_with_timezone_text NOT NULL,
  "updated_at" timestamp_with_timezone_text NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_sync_asset_transfers_account_asset_direction" ON "sync_asset_transfers" ("account_scope", "asset_id", "direction");
)sql";

}  // namespace

Migration m20260719_000043_create_encrypted_audio_assets() {
  return script_migration("m20260719_000043_create_encrypted_audio_assets", kUp);
}

}  // namespace orlix::db::migration
