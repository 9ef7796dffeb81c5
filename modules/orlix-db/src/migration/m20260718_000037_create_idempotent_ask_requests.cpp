// Idempotency records of cloud Ask requests of a server deployment; they go with their user.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Creates ask_requests, whose unique index allows one row per user and idempotency key; two users
// may hold the same key. response_json is the only nullable column, so a row can be stored without
// an answer. The cascade works only on connections where SQLite's foreign keys are switched on.
constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "ask_requests" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "idempotency_key" varchar(255) NOT NULL,
  "request_hash" varchar(64) NOT NULL,
  "status" varchar(20) NOT NULL,
  "attempt_id" varchar(64) NOT NULL,
  "response_json" text,
  "created_at" timestamp_with_timezone_text NOT NULL,
  "updated_at" timestamp_with_timezone_text NOT NULL,
  FOREIGN KEY ("user_id") REFERENCES "users" ("id") ON DELETE CASCADE
);
CREATE UNIQUE INDEX IF NOT EXISTS "uq_ask_requests_user_key" ON "ask_requests" ("user_id", "idempotency_key");
CREATE INDEX IF NOT EXISTS "idx_ask_requests_status_updated" ON "ask_requests" ("status", "updated_at");
)sql";

}  // namespace

Migration m20260718_000037_create_idempotent_ask_requests() {
  return script_migration("m20260718_000037_create_idempotent_ask_requests", kUp);
}

}  // namespace orlix::db::migration
