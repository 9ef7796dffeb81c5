// The text a speech-to-text engine produced for a recording; it goes with its recording.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "transcriptions" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "recording_id" bigint NOT NULL,
  "text" text NOT NULL,
  "language" varchar NOT NULL DEFAULT 'en',
  "provider" varchar NOT NULL,
  "confidence" float NULL,
  "word_timestamps" text NULL,
  "created_at" timestamp_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY ("recording_id") REFERENCES "recordings" ("id") ON DELETE CASCADE
);
)sql";

}  // namespace

Migration m20240101_000002_create_transcriptions() {
  return script_migration("m20240101_000002_create_transcriptions", kUp);
}

}  // namespace orlix::db::migration
