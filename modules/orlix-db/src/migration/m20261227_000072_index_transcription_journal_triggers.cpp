// Rewrites the journal triggers of transcriptions so that they look the transcription's notes up through the
// indexes on notes.transcription_id and note_recordings.transcription_id: the single condition with an OR
// made SQLite read every note for each edited transcription. The notes are still visited in id order and each
// once, so the journal rows they write are the same.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
DROP TRIGGER IF EXISTS trg_sync_dirty_transcriptions_update;
DROP TRIGGER IF EXISTS trg_sync_dirty_transcriptions_delete;
CREATE TRIGGER trg_sync_dirty_transcriptions_update AFTER UPDATE ON transcriptions BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(n.owner_key, 'local:default'), 'note', n.id, 1
  FROM notes n
  WHERE n.id IN (SELECT id FROM notes WHERE transcription_id = NEW.id
                 UNION SELECT note_id FROM note_recordings WHERE transcription_id = NEW.id)
  ORDER BY n.id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_transcriptions_delete BEFORE DELETE ON transcriptions BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(n.owner_key, 'local:default'), 'note', n.id, 1
  FROM notes n
  WHERE n.id IN (SELECT id FROM notes WHERE transcription_id = OLD.id
                 UNION SELECT note_id FROM note_recordings WHERE transcription_id = OLD.id)
  ORDER BY n.id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
)sql";

}  // namespace

Migration m20261227_000072_index_transcription_journal_triggers() {
  return script_migration("m20261227_000072_index_transcription_journal_triggers", kUp);
}

}  // namespace orlix::db::migration
