// Sign-up requests of a server deployment; the key is text supplied by the writer.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "waitlist" (
  "id" varchar NOT NULL PRIMARY KEY,
  "email" varchar NOT NULL UNIQUE,
  "source" varchar,
  "referral" varchar,
  "created_at" datetime_text NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX "idx_waitlist_created_at" ON "waitlist" ("created_at");
)sql";

}  // namespace

Migration m20240101_000015_create_waitlist() {
  return script_migration("m20240101_000015_create_waitlist", kUp);
}

}  // namespace orlix::db::migration
