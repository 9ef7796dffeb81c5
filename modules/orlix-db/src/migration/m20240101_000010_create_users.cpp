// Accounts of a server deployment of this schema; the desktop leaves the table empty.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "users" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "email" varchar NOT NULL UNIQUE,
  "password_hash" varchar NULL,
  "name" varchar NOT NULL,
  "oauth_provider" varchar NULL,
  "oauth_id" varchar NULL,
  "created_at" timestamp_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "updated_at" timestamp_text NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX "idx_users_oauth" ON "users" ("oauth_provider", "oauth_id");
)sql";

}  // namespace

Migration m20240101_000010_create_users() {
  return script_migration("m20240101_000010_create_users", kUp);
}

}  // namespace orlix::db::migration
