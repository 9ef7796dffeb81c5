// Indexes the link tables for the journal triggers' lookups by recording, transcription and tag, and rewrites
// the recording triggers as joins that use them.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Each index starts with the column the triggers look up and ends with note_id, so the notes of a
// recording can be found from the index alone. The old recording triggers tested the notes one by
// one with EXISTS; the joins start from the links. A note linked twice to one recording is now
// raised by two instead of one. The old triggers must be dropped first because the new ones reuse
// their names, and the delete trigger stays BEFORE so that the links still exist.
constexpr std::string_view kUp = R"sql(
CREATE INDEX IF NOT EXISTS "idx_note_recordings_recording_note" ON "note_recordings" ("recording_id", "note_id");
CREATE INDEX IF NOT EXISTS "idx_note_recordings_transcription_note" ON "note_recordings" ("transcription_id", "note_id");
CREATE INDEX IF NOT EXISTS "idx_note_tags_tag_note" ON "note_tags" ("tag_id", "note_id");
DROP TRIGGER IF EXISTS trg_sync_dirty_recordings_update;
DROP TRIGGER IF EXISTS trg_sync_dirty_recordings_delete;
CREATE TRIGGER trg_sync_dirty_recordings_update AFTER UPDATE ON recordings BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(n.owner_key, 'local:default'), 'note', n.id, 1
  FROM note_recordings nr JOIN notes n ON n.id = nr.note_id
  WHERE nr.recording_id = NEW.id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_recordings_delete BEFORE DELETE ON recordings BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(n.owner_key, 'local:default'), 'note', n.id, 1
  FROM note_recordings nr JOIN notes n ON n.id = nr.note_id
  WHERE nr.recording_id = OLD.id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
)sql";

}  // namespace

Migration m20260719_000055_index_sync_junction_triggers() {
  return script_migration("m20260719_000055_index_sync_junction_triggers", kUp);
}

}  // namespace orlix::db::migration
