// Idempotency records of other cloud requests of a server deployment, keyed by kind and key per user.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Creates cloud_requests, whose unique index includes request_kind: a user may use the same key
// once for each kind, but a repeat within a kind is rejected. No column has a DEFAULT, so an
// insert has to supply expires_at and both other times itself. The index on expires_at alone finds
// old rows across users.
constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "cloud_requests" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "request_kind" varchar(32) NOT NULL,
  "idempotency_key" varchar(255) NOT NULL,
  "request_hash" varchar(64) NOT NULL,
  "status" varchar(20) NOT NULL,
  "attempt_id" varchar(64) NOT NULL,
  "response_json" text,
  "expires_at" timestamp_with_timezone_text NOT NULL,
  "created_at" timestamp_with_timezone_text NOT NULL,
  "updated_at" timestamp_with_timezone_text NOT NULL,
  FOREIGN KEY ("user_id") REFERENCES "users" ("id") ON DELETE CASCADE
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_cloud_requests_user_kind_key" ON "cloud_requests" ("user_id", "request_kind", "idempotency_key");
CREATE INDEX IF NOT EXISTS "idx_cloud_requests_expiry" ON "cloud_requests" ("expires_at");
)sql";

}  // namespace

Migration m20260718_000039_create_cloud_requests() {
  return script_migration("m20260718_000039_create_cloud_requests", kUp);
}

}  // namespace orlix::db::migration
