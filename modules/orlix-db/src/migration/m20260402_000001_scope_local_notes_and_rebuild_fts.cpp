// Scopes recordings, transcriptions and notes to the signed-in account, and replaces the external-content
// full-text table by one that stores its own text, so the transcript is searchable too and the owner key can
// filter matches. Soft-deleted notes are left out of the fill; the note triggers index whatever they are given
// and readers skip deleted notes themselves.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// Adds a nullable owner_key to three tables and swaps notes_fts for a table with its own copy of
// the text. The old triggers and table are dropped first, because IF NOT EXISTS would otherwise
// keep their old definitions. The fill joins notes to transcriptions with a left join, so a note
// without a transcript still gets a row. Six triggers then keep the table in step with later
// writes. An index row has the note's id as its rowid, and the triggers depend on that to find it.
constexpr std::string_view kUp = R"sql(
ALTER TABLE recordings ADD COLUMN owner_key TEXT;
ALTER TABLE transcriptions ADD COLUMN owner_key TEXT;
ALTER TABLE notes ADD COLUMN owner_key TEXT;
CREATE INDEX IF NOT EXISTS idx_recordings_owner_created ON recordings(owner_key, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_transcriptions_owner_created ON transcriptions(owner_key, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_notes_owner_created ON notes(owner_key, created_at DESC);
CREATE INDEX IF NOT EXISTS idx_notes_owner_type_created ON notes(owner_key, note_type, created_at DESC);
DROP TRIGGER IF EXISTS transcriptions_ai;
DROP TRIGGER IF EXISTS transcriptions_au;
DROP TRIGGER IF EXISTS transcriptions_ad;
DROP TRIGGER IF EXISTS notes_au;
DROP TRIGGER IF EXISTS notes_ad;
DROP TRIGGER IF EXISTS notes_ai;
DROP TABLE IF EXISTS notes_fts;
CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5(
  title,
  summary,
  transcription_text,
  owner_key UNINDEXED
);
INSERT INTO notes_fts(rowid, title, summary, transcription_text, owner_key)
SELECT n.id, COALESCE(n.title, ''), COALESCE(n.summary, ''), COALESCE(t.text, ''), COALESCE(n.owner_key, '')
FROM notes n
LEFT JOIN transcriptions t ON t.id = n.transcription_id
WHERE n.deleted_at IS NULL;
CREATE TRIGGER IF NOT EXISTS notes_ai AFTER INSERT ON notes BEGIN
  INSERT INTO notes_fts(rowid, title, summary, transcription_text, owner_key)
  VALUES (
    new.id,
    COALESCE(new.title, ''),
    COALESCE(new.summary, ''),
    COALESCE((SELECT t.text FROM transcriptions t WHERE t.id = new.transcription_id), ''),
    COALESCE(new.owner_key, '')
  );
END;
CREATE TRIGGER IF NOT EXISTS notes_ad AFTER DELETE ON notes BEGIN
  DELETE FROM notes_fts WHERE rowid = old.id;
END;
CREATE TRIGGER IF NOT EXISTS notes_au AFTER UPDATE ON notes BEGIN
  DELETE FROM notes_fts WHERE rowid = old.id;
  INSERT INTO notes_fts(rowid, title, summary, transcription_text, owner_key)
  VALUES (
    new.id,
    COALESCE(new.title, ''),
    COALESCE(new.summary, ''),
    COALESCE((SELECT t.text FROM transcriptions t WHERE t.id = new.transcription_id), ''),
    COALESCE(new.owner_key, '')
  );
END;
CREATE TRIGGER IF NOT EXISTS transcriptions_ai AFTER INSERT ON transcriptions BEGIN
  UPDATE notes_fts SET transcription_text = COALESCE(new.text, '')
  WHERE rowid IN (SELECT id FROM notes WHERE transcription_id = new.id AND deleted_at IS NULL);
END;
CREATE TRIGGER IF NOT EXISTS transcriptions_au AFTER UPDATE ON transcriptions BEGIN
  UPDATE notes_fts SET transcription_text = COALESCE(new.text, '')
  WHERE rowid IN (SELECT id FROM notes WHERE transcription_id = new.id AND deleted_at IS NULL);
END;
CREATE TRIGGER IF NOT EXISTS transcriptions_ad AFTER DELETE ON transcriptions BEGIN
  UPDATE notes_fts SET transcription_text = ''
  WHERE rowid IN (SELECT id FROM notes WHERE transcription_id = old.id AND deleted_at IS NULL);
END;
)sql";

}  // namespace

// A note update deletes the index row at old.id and inserts a new one at new.id, so a changed
// owner_key or transcription_id is picked up along with the text. The transcription triggers only
// update rows that exist, and only for notes that are not deleted. If note 7 is inserted before
// its transcription 3, its row starts without transcript text and transcriptions_ai adds it later.
// Deleting the transcription clears that text but leaves title and summary searchable. owner_key
// is UNINDEXED: it can be filtered on but is not matched as text.
Migration m20260402_000001_scope_local_notes_and_rebuild_fts() {
  return script_migration("m20260402_000001_scope_local_notes_and_rebuild_fts", kUp);
}

}  // namespace orlix::db::migration
