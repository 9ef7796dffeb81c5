// The note the user sees, made from one transcription and deleted with it.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "notes" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "transcription_id" bigint NOT NULL,
  "title" varchar NOT NULL,
  "summary" text NULL,
  "embedding" blob(1) NULL,
  "created_at" timestamp_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "updated_at" timestamp_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "deleted_at" timestamp_text NULL,
  FOREIGN KEY ("transcription_id") REFERENCES "transcriptions" ("id") ON DELETE CASCADE
);
)sql";

}  // namespace

Migration m20240101_000003_create_notes() {
  return script_migration("m20240101_000003_create_notes", kUp);
}

}  // namespace orlix::db::migration
