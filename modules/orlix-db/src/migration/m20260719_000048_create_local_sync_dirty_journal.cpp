// The dirty journal tells sync which entities changed since they were last pushed. Only these triggers write
// it, so every write path (repositories, raw statements, cascades) marks its entity in the same transaction as
// the change. A mark raises the generation of an existing row once per source row that hits it, so a clear
// guarded by the generation it read leaves the row when anything changed meanwhile. Changes to child and link
// tables mark the parent note or session; their delete triggers run before the delete, while the links that
// lead to the parent still exist.
#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

// The generation works as a change counter for one journal row. Inserting project 7 without an
// owner writes ('local:default', 'project', 7, 1), and an update raises it to 2. If sync reads 2
// and another update makes it 3, a delete with "generation = 2" matches nothing and the mark
// stays. In DO UPDATE the qualified column name means the stored value; excluded.generation would
// be the constant 1 from the insert. The count starts again at 1 after a row has been cleared, so
// a generation has meaning only for the life of its row.
constexpr std::string_view kUp = R"sql(
CREATE TABLE IF NOT EXISTS "sync_dirty_entities" (
  "account_scope" varchar NOT NULL,
  "kind" varchar(20) NOT NULL,
  "local_id" bigint NOT NULL,
  "generation" bigint NOT NULL DEFAULT 1,
  PRIMARY KEY ("account_scope", "kind", "local_id")
);
CREATE TRIGGER trg_sync_dirty_projects_insert AFTER INSERT ON projects BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(NEW.owner_key, 'local:default'), 'project', NEW.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_projects_update AFTER UPDATE ON projects BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(NEW.owner_key, 'local:default'), 'project', NEW.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_projects_delete AFTER DELETE ON projects BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(OLD.owner_key, 'local:default'), 'project', OLD.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_notes_insert AFTER INSERT ON notes BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(NEW.owner_key, 'local:default'), 'note', NEW.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_notes_update AFTER UPDATE ON notes BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(NEW.owner_key, 'local:default'), 'note', NEW.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_notes_delete AFTER DELETE ON notes BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(OLD.owner_key, 'local:default'), 'note', OLD.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_tasks_insert AFTER INSERT ON tasks BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(NEW.owner_key, 'local:default'), 'task', NEW.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_tasks_update AFTER UPDATE ON tasks BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(NEW.owner_key, 'local:default'), 'task', NEW.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_tasks_delete AFTER DELETE ON tasks BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(OLD.owner_key, 'local:default'), 'task', OLD.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_workouts_insert AFTER INSERT ON workout_sessions BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(NEW.owner_key, 'local:default'), 'workout', NEW.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_workouts_update AFTER UPDATE ON workout_sessions BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(NEW.owner_key, 'local:default'), 'workout', NEW.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_workouts_delete AFTER DELETE ON workout_sessions BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(OLD.owner_key, 'local:default'), 'workout', OLD.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_exercises_insert AFTER INSERT ON exercises
WHEN NEW.is_custom = 1 BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(NEW.owner_key, 'local:default'), 'exercise', NEW.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_exercises_update AFTER UPDATE ON exercises
WHEN NEW.is_custom = 1 OR OLD.is_custom = 1 BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(NEW.owner_key, OLD.owner_key, 'local:default'), 'exercise', NEW.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(ws.owner_key, 'local:default'), 'workout', ws.id, 1
  FROM workout_sessions ws JOIN workout_sets sets ON sets.session_id = ws.id
  WHERE sets.exercise_id = NEW.id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_exercises_delete AFTER DELETE ON exercises
WHEN OLD.is_custom = 1 BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  VALUES (COALESCE(OLD.owner_key, 'local:default'), 'exercise', OLD.id, 1)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_sets_insert AFTER INSERT ON workout_sets BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(owner_key, 'local:default'), 'workout', id, 1
  FROM workout_sessions
  WHERE id = NEW.session_id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_sets_update AFTER UPDATE ON workout_sets BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(owner_key, 'local:default'), 'workout', id, 1
  FROM workout_sessions
  WHERE id IN (OLD.session_id, NEW.session_id)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_sets_delete AFTER DELETE ON workout_sets BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(owner_key, 'local:default'), 'workout', id, 1
  FROM workout_sessions
  WHERE id = OLD.session_id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_note_tags_insert AFTER INSERT ON note_tags BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(owner_key, 'local:default'), 'note', id, 1
  FROM notes
  WHERE id = NEW.note_id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_note_tags_update AFTER UPDATE ON note_tags BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(owner_key, 'local:default'), 'note', id, 1
  FROM notes
  WHERE id IN (OLD.note_id, NEW.note_id)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_note_tags_delete AFTER DELETE ON note_tags BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(owner_key, 'local:default'), 'note', id, 1
  FROM notes
  WHERE id = OLD.note_id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_note_recordings_insert AFTER INSERT ON note_recordings BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(owner_key, 'local:default'), 'note', id, 1
  FROM notes
  WHERE id = NEW.note_id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_note_recordings_update AFTER UPDATE ON note_recordings BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(owner_key, 'local:default'), 'note', id, 1
  FROM notes
  WHERE id IN (OLD.note_id, NEW.note_id)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_note_recordings_delete AFTER DELETE ON note_recordings BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(owner_key, 'local:default'), 'note', id, 1
  FROM notes
  WHERE id = OLD.note_id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_transcriptions_update AFTER UPDATE ON transcriptions BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(n.owner_key, 'local:default'), 'note', n.id, 1
  FROM notes n
  WHERE n.transcription_id = NEW.id
     OR EXISTS (SELECT 1 FROM note_recordings nr WHERE nr.note_id = n.id AND nr.transcription_id = NEW.id)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_transcriptions_delete BEFORE DELETE ON transcriptions BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(n.owner_key, 'local:default'), 'note', n.id, 1
  FROM notes n
  WHERE n.transcription_id = OLD.id
     OR EXISTS (SELECT 1 FROM note_recordings nr WHERE nr.note_id = n.id AND nr.transcription_id = OLD.id)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_recordings_update AFTER UPDATE ON recordings BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(n.owner_key, 'local:default'), 'note', n.id, 1
  FROM notes n
  WHERE EXISTS (SELECT 1 FROM note_recordings nr WHERE nr.note_id = n.id AND nr.recording_id = NEW.id)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_recordings_delete BEFORE DELETE ON recordings BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(n.owner_key, 'local:default'), 'note', n.id, 1
  FROM notes n
  WHERE EXISTS (SELECT 1 FROM note_recordings nr WHERE nr.note_id = n.id AND nr.recording_id = OLD.id)
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_tags_update AFTER UPDATE ON tags BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(n.owner_key, 'local:default'), 'note', n.id, 1
  FROM notes n JOIN note_tags nt ON nt.note_id = n.id
  WHERE nt.tag_id = NEW.id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
CREATE TRIGGER trg_sync_dirty_tags_delete BEFORE DELETE ON tags BEGIN
  INSERT INTO sync_dirty_entities(account_scope, kind, local_id, generation)
  SELECT COALESCE(n.owner_key, 'local:default'), 'note', n.id, 1
  FROM notes n JOIN note_tags nt ON nt.note_id = n.id
  WHERE nt.tag_id = OLD.id
  ON CONFLICT(account_scope, kind, local_id) DO UPDATE SET generation = sync_dirty_entities.generation + 1;
END;
)sql";

}  // namespace

// The script writes no marks itself, so rows that exist when it runs enter the journal only when a
// later write touches them. The triggers do not ask where a write comes from: rows that sync
// stores from a remote change are marked like local edits, and so are rows changed by later
// migrations. The triggers are created without IF NOT EXISTS, so a second run fails on the first
// of them.
Migration m20260719_000048_create_local_sync_dirty_journal() {
  // The trigger bodies contain semicolons of their own, so this text must be run by something that
  // understands BEGIN and END, such as SQLite's own statement parser. Cutting it at each semicolon
  // would break the triggers apart.
  return script_migration("m20260719_000048_create_local_sync_dirty_journal", kUp);
}

}  // namespace orlix::db::migration
