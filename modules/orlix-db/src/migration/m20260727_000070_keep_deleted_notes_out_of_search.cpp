// Keeps soft-deleted notes out of the full-text index: a search then never spends its ranking on notes it
// cannot return. A note leaves the index when it is soft-deleted and comes back, with its current text,
// when it is restored. The note trigger also stops rewriting the index for changes that do not touch what
// it holds (embeddings, processing state, metadata). Notes soft-deleted before this migration are removed
// from the index here.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::string_view kUp = R"sql(
DROP TRIGGER IF EXISTS notes_ai;
DROP TRIGGER IF EXISTS notes_au;
CREATE TRIGGER notes_ai AFTER INSERT ON notes WHEN new.deleted_at IS NULL BEGIN
  INSERT INTO notes_fts(rowid, title, summary, transcription_text, owner_key)
  VALUES (
    new.id,
    COALESCE(new.title, ''),
    COALESCE(new.summary, ''),
    COALESCE((SELECT t.text FROM transcriptions t WHERE t.id = new.transcription_id), ''),
    COALESCE(new.owner_key, '')
  );
END;
CREATE TRIGGER notes_au AFTER UPDATE OF id, transcription_id, title, summary, owner_key, deleted_at ON notes BEGIN
  DELETE FROM notes_fts WHERE rowid = old.id;
  INSERT INTO notes_fts(rowid, title, summary, transcription_text, owner_key)
  SELECT
    new.id,
    COALESCE(new.title, ''),
    COALESCE(new.summary, ''),
    COALESCE((SELECT t.text FROM transcriptions t WHERE t.id = new.transcription_id), ''),
    COALESCE(new.owner_key, '')
  WHERE new.deleted_at IS NULL;
END;
DELETE FROM notes_fts WHERE rowid IN (SELECT id FROM notes WHERE deleted_at IS NOT NULL);
)sql";

}  // namespace

Migration m20260727_000070_keep_deleted_notes_out_of_search() {
  return script_migration("m20260727_000070_keep_deleted_notes_out_of_search", kUp);
}

}  // namespace orlix::db::migration
