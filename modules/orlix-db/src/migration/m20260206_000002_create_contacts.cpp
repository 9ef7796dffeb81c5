// People that tasks can be addressed to. Names are not unique.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Creates the contacts table and two indexes that both begin with user_id, so they serve lookups
// within one user. Only the table has IF NOT EXISTS; running the script again would fail at the
// first CREATE INDEX. SQLite does not enforce the varchar lengths, so writers have to keep them.
constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "contacts" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "name" varchar(200) NOT NULL,
  "email" varchar(320) NULL,
  "phone" varchar(50) NULL,
  "preferred_channel" varchar(20) NOT NULL DEFAULT 'email',
  "notes" text NULL,
  "created_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "updated_at" timestamp_with_timezone_text NULL
);
CREATE INDEX "idx_contacts_user" ON "contacts" ("user_id");
CREATE INDEX "idx_contacts_name" ON "contacts" ("user_id", "name");
)sql";

}  // namespace

Migration m20260206_000002_create_contacts() {
  return script_migration("m20260206_000002_create_contacts", kUp);
}

}  // namespace orlix::db::migration
