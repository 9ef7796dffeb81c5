// Per-account key state of the sync service and the base revision of envelopes. Envelopes prepared before
// headers carried a base revision are discarded so the outbox prepares them again.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "sync_accounts" (
  "user_id" bigint NOT NULL PRIMARY KEY,
  "key_epoch" integer NOT NULL,
  "key_commitment" varchar(64) NOT NULL,
  "created_at" timestamp_with_timezone_text NOT NULL,
  "updated_at" timestamp_with_timezone_text NOT NULL,
  FOREIGN KEY ("user_id") REFERENCES "users" ("id") ON DELETE CASCADE
);
ALTER TABLE "sync_objects" ADD COLUMN "base_revision" bigint NOT NULL DEFAULT 0;
ALTER TABLE "sync_changes" ADD COLUMN "base_revision" bigint NOT NULL DEFAULT 0;
UPDATE sync_outbox SET idempotency_key = NULL, envelope_json = NULL WHERE envelope_json IS NOT NULL;
)sql";

}  // namespace

Migration m20260719_000046_harden_sync_causality() {
  return script_migration("m20260719_000046_harden_sync_causality", kUp);
}

}  // namespace orlix::db::migration
