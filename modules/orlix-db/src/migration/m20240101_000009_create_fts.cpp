// The first full-text index of notes: an external-content FTS5 table over the title and summary of `notes`,
// kept in step by three triggers. It stores no copy of the text, so every change must pass the old values to
// FTS5's 'delete' command. Notes present before it are not indexed.
#include <array>

#include "migration/migration_list.h"

namespace orlix::db::migration {
namespace {

constexpr std::array<std::string_view, 4> kStatements = {
    "\n                CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5("
    "\n                    title,"
    "\n                    summary,"
    "\n                    content=notes,"
    "\n                    content_rowid=id"
    "\n                )"
    "\n                ",
    "\n                CREATE TRIGGER IF NOT EXISTS notes_ai AFTER INSERT ON notes BEGIN"
    "\n                    INSERT INTO notes_fts(rowid, title, summary) VALUES (new.id, new.title, new.summary);"
    "\n                END"
    "\n                ",
    "\n                CREATE TRIGGER IF NOT EXISTS notes_ad AFTER DELETE ON notes BEGIN"
    "\n                    INSERT INTO notes_fts(notes_fts, rowid, title, summary) VALUES('delete', old.id, "
    "old.title, old.summary);"
    "\n                END"
    "\n                ",
    "\n                CREATE TRIGGER IF NOT EXISTS notes_au AFTER UPDATE ON notes BEGIN"
    "\n                    INSERT INTO notes_fts(notes_fts, rowid, title, summary) VALUES('delete', old.id, "
    "old.title, old.summary);"
    "\n                    INSERT INTO notes_fts(rowid, title, summary) VALUES (new.id, new.title, new.summary);"
    "\n                END"
    "\n                ",
};

Status up(Connection& db) {
  for (std::string_view statement : kStatements) {
    if (auto done = db.execute_script(statement); !done) return done;
  }
  return ok();
}

}  // namespace

Migration m20240101_000009_create_fts() { return {"m20240101_000009_create_fts", up}; }

}  // namespace orlix::db::migration
