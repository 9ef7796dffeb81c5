// Subject-predicate-value statements with their validity; several may share a subject and predicate.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Creates the facts table and two indexes that begin with user_id; the columns of the shorter one
// are the leading columns of the other. A fact is valid from its insertion unless told otherwise,
// and valid_until may stay null. source_note_id has no foreign key, so the schema does not stop it
// from naming a note that is gone.
constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "facts" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "user_id" bigint NOT NULL,
  "subject" varchar(200) NOT NULL,
  "predicate" varchar(100) NOT NULL,
  "value" text NOT NULL,
  "confidence" float NOT NULL DEFAULT 1.0,
  "source_note_id" bigint NULL,
  "source_type" varchar(30) NULL,
  "valid_from" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "valid_until" timestamp_with_timezone_text NULL,
  "created_at" timestamp_with_timezone_text NOT NULL DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX "idx_facts_subject" ON "facts" ("user_id", "subject");
CREATE INDEX "idx_facts_lookup" ON "facts" ("user_id", "subject", "predicate");
)sql";

}  // namespace

Migration m20260206_000003_create_facts() {
  return script_migration("m20260206_000003_create_facts", kUp);
}

}  // namespace orlix::db::migration
