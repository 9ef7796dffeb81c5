// One row per saved audio file.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// `transcriptions` and `note_recordings` reference "id", so this table has to come first.
// AUTOINCREMENT keeps the id of a deleted row from being given to a new one. A NULL "synced_at" is
// what puts a row into the partial index `idx_recordings_unsynced`.
constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "recordings" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "file_path" varchar NOT NULL,
  "duration_ms" bigint NOT NULL,
  "sample_rate" integer NOT NULL DEFAULT 16000,
  "channels" integer NOT NULL DEFAULT 1,
  "file_size_bytes" bigint NOT NULL,
  "created_at" timestamp_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "updated_at" timestamp_text NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "deleted_at" timestamp_text NULL,
  "synced_at" timestamp_text NULL
);
)sql";

}  // namespace

Migration m20240101_000001_create_recordings() {
  return script_migration("m20240101_000001_create_recordings", kUp);
}

}  // namespace orlix::db::migration
