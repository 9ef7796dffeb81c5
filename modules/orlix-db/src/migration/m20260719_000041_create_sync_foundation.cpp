// The encrypted sync's tables: the service-side store of objects, changes, devices and push receipts (filled
// only by a server deployment), and the desktop's outbox, entity links, state and conflicts per account scope.
// Also the asset columns of recordings and the time-zone columns of sessions.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Adds two columns each to recordings and workout_sessions, then creates the tables for both ends
// of the sync. The service-side tables are keyed by user_id with a cascading foreign key to users;
// the desktop tables use a textual account_scope and have no foreign keys. sync_objects holds one
// row per user and object, while sync_changes repeats the encrypted content and its metadata under
// a growing cursor and can hold many rows for an object. On the desktop, sync_entity_links ties a
// local row to an object_id, the same identifier that the outbox and conflict rows carry.
constexpr std::string_view kUp = R"sql(
ALTER TABLE "recordings" ADD COLUMN "sync_asset_state" varchar(24) NOT NULL DEFAULT 'local_only';
ALTER TABLE "recordings" ADD COLUMN "remote_asset_id" varchar(36);
ALTER TABLE "workout_sessions" ADD COLUMN "timezone_id" varchar(64);
ALTER TABLE "workout_sessions" ADD COLUMN "utc_offset_minutes" integer;
CREATE TABLE IF NOT EXISTS "sync_devices" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "device_id" varchar(36) NOT NULL,
  "display_name" varchar(80) NOT NULL,
  "platform" varchar(16) NOT NULL,
  "app_version" varchar(32) NOT NULL,
  "schema_version" integer NOT NULL,
  "key_epoch" integer NOT NULL DEFAULT 1,
  "ack_cursor" bigint NOT NULL DEFAULT 0,
  "created_at" timestamp_with_timezone_text NOT NULL,
  "last_seen_at" timestamp_with_timezone_text NOT NULL,
  "revoked_at" timestamp_with_timezone_text,
  FOREIGN KEY ("user_id") REFERENCES "users" ("id") ON DELETE CASCADE
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_sync_devices_user_device" ON "sync_devices" ("user_id", "device_id");
CREATE INDEX IF NOT EXISTS "idx_sync_devices_user_active" ON "sync_devices" ("user_id", "revoked_at");
CREATE TABLE IF NOT EXISTS "sync_objects" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "object_id" varchar(36) NOT NULL,
  "kind" varchar(24) NOT NULL,
  "protocol_version" integer NOT NULL,
  "schema_version" integer NOT NULL,
  "revision" bigint NOT NULL,
  "key_epoch" integer NOT NULL,
  "device_id" varchar(36) NOT NULL,
  "modified_at" timestamp_with_timezone_text NOT NULL,
  "deleted" boolean NOT NULL DEFAULT FALSE,
  "nonce" varchar(64) NOT NULL,
  "ciphertext" text NOT NULL,
  "ciphertext_sha256" varchar(64) NOT NULL,
  "created_at" timestamp_with_timezone_text NOT NULL,
  "updated_at" timestamp_with_timezone_text NOT NULL,
  FOREIGN KEY ("user_id") REFERENCES "users" ("id") ON DELETE CASCADE
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_sync_objects_user_object" ON "sync_objects" ("user_id", "object_id");
CREATE INDEX IF NOT EXISTS "idx_sync_objects_user_kind" ON "sync_objects" ("user_id", "kind");
CREATE TABLE IF NOT EXISTS "sync_changes" (
  "cursor" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "object_id" varchar(36) NOT NULL,
  "kind" varchar(24) NOT NULL,
  "protocol_version" integer NOT NULL,
  "schema_version" integer NOT NULL,
  "revision" bigint NOT NULL,
  "key_epoch" integer NOT NULL,
  "device_id" varchar(36) NOT NULL,
  "modified_at" timestamp_with_timezone_text NOT NULL,
  "deleted" boolean NOT NULL DEFAULT FALSE,
  "nonce" varchar(64) NOT NULL,
  "ciphertext" text NOT NULL,
  "ciphertext_sha256" varchar(64) NOT NULL,
  "created_at" timestamp_with_timezone_text NOT NULL,
  FOREIGN KEY ("user_id") REFERENCES "users" ("id") ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS "idx_sync_changes_user_cursor" ON "sync_changes" ("user_id", "cursor");
CREATE INDEX IF NOT EXISTS "idx_sync_changes_user_object_revision" ON "sync_changes" ("user_id", "object_id", "revision");
CREATE TABLE IF NOT EXISTS "sync_push_receipts" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "idempotency_key" varchar(36) NOT NULL,
  "request_sha256" varchar(64) NOT NULL,
  "response_json" text NOT NULL,
  "expires_at" timestamp_with_timezone_text NOT NULL,
  "created_at" timestamp_with_timezone_text NOT NULL,
  FOREIGN KEY ("user_id") REFERENCES "users" ("id") ON DELETE CASCADE
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_sync_push_receipts_user_key" ON "sync_push_receipts" ("user_id", "idempotency_key");
CREATE INDEX IF NOT EXISTS "idx_sync_push_receipts_expiry" ON "sync_push_receipts" ("expires_at");
CREATE TABLE IF NOT EXISTS "sync_entity_links" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "account_scope" varchar(255) NOT NULL,
  "kind" varchar(24) NOT NULL,
  "local_id" bigint NOT NULL,
  "object_id" varchar(36) NOT NULL,
  "local_revision" bigint NOT NULL DEFAULT 1,
  "last_synced_revision" bigint NOT NULL DEFAULT 0,
  "last_plaintext_sha256" varchar(64),
  "created_at" timestamp_with_timezone_text NOT NULL,
  "updated_at" timestamp_with_timezone_text NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_sync_entity_links_local" ON "sync_entity_links" ("account_scope", "kind", "local_id");
CREATE UNIQUE INDEX IF NOT EXISTS "uq_sync_entity_links_object" ON "sync_entity_links" ("account_scope", "object_id");
CREATE TABLE IF NOT EXISTS "sync_outbox" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "account_scope" varchar(255) NOT NULL,
  "object_id" varchar(36) NOT NULL,
  "kind" varchar(24) NOT NULL,
  "revision" bigint NOT NULL,
  "idempotency_key" varchar(36),
  "envelope_json" text,
  "attempts" integer NOT NULL DEFAULT 0,
  "next_attempt_at" timestamp_with_timezone_text NOT NULL,
  "last_error" text,
  "created_at" timestamp_with_timezone_text NOT NULL,
  "updated_at" timestamp_with_timezone_text NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_sync_outbox_object_revision" ON "sync_outbox" ("account_scope", "object_id", "revision");
CREATE INDEX IF NOT EXISTS "idx_sync_outbox_due" ON "sync_outbox" ("account_scope", "next_attempt_at");
CREATE TABLE IF NOT EXISTS "sync_local_state" (
  "account_scope" varchar(255) NOT NULL,
  "state_key" varchar(80) NOT NULL,
  "state_value" text NOT NULL,
  "updated_at" timestamp_with_timezone_text NOT NULL,
  PRIMARY KEY ("account_scope", "state_key")
);
CREATE TABLE IF NOT EXISTS "sync_conflicts" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "account_scope" varchar(255) NOT NULL,
  "object_id" varchar(36) NOT NULL,
  "kind" varchar(24) NOT NULL,
  "local_revision" bigint NOT NULL,
  "remote_revision" bigint NOT NULL,
  "local_document_json" text NOT NULL,
  "remote_document_json" text NOT NULL,
  "status" varchar(16) NOT NULL DEFAULT 'open',
  "created_at" timestamp_with_timezone_text NOT NULL,
  "resolved_at" timestamp_with_timezone_text
);
CREATE INDEX IF NOT EXISTS "idx_sync_conflicts_open" ON "sync_conflicts" ("account_scope", "status", "created_at");
)sql";

}  // namespace

// AUTOINCREMENT keeps a cursor value from being used again even after the newest changes are
// deleted, so a stored ack_cursor cannot come to mean a different change. It defaults to 0, below
// the first cursor, 1. All users draw from one sequence, so the cursors of one user may have gaps,
// and the index on user and cursor walks them in order. Neither index on sync_changes is unique,
// so the table itself accepts the same object revision twice, whereas a second sync_objects row
// for an object is rejected.
Migration m20260719_000041_create_sync_foundation() {
  // The two unique indexes on sync_entity_links make the mapping one to one within an account
  // scope: a local row of a kind has one object, and an object one local row. A new link defaults
  // to local_revision 1 and last_synced_revision 0, so the two differ from the start. An object
  // may wait in the outbox with revisions 4 and 5 at once, but not with 4 twice. An outbox row may
  // lack its key and envelope, yet needs a next_attempt_at, which has no default. sync_local_state
  // keeps one value per scope and key.
  return script_migration("m20260719_000041_create_sync_foundation", kUp);
}

}  // namespace orlix::db::migration
