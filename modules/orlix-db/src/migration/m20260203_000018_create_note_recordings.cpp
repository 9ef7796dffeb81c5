// Lets one note gather several clips. Every existing note gets the link to its own recording, so readers need
// no fallback to `notes.transcription_id`.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "note_recordings" (
  "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT,
  "note_id" bigint NOT NULL,
  "recording_id" bigint NOT NULL,
  "transcription_id" bigint NOT NULL,
  "created_at" timestamp_with_timezone_text NOT NULL,
  FOREIGN KEY ("note_id") REFERENCES "notes" ("id") ON DELETE CASCADE,
  FOREIGN KEY ("recording_id") REFERENCES "recordings" ("id") ON DELETE CASCADE,
  FOREIGN KEY ("transcription_id") REFERENCES "transcriptions" ("id") ON DELETE CASCADE
);
CREATE INDEX "idx_note_recordings_note_id" ON "note_recordings" ("note_id");
CREATE INDEX "idx_note_recordings_transcription_id" ON "note_recordings" ("transcription_id");
INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at)
SELECT n.id, t.recording_id, n.transcription_id, n.created_at
FROM notes n
JOIN transcriptions t ON t.id = n.transcription_id;
)sql";

}  // namespace

Migration m20260203_000018_create_note_recordings() {
  return script_migration("m20260203_000018_create_note_recordings", kUp);
}

}  // namespace orlix::db::migration
