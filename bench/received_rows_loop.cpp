/*
 * Migrates a database file, reopens it on a single connection and measures how long it takes to
 * write the rows of `count` notes. The statements are prepared once and reused, and each note's
 * inserts run in a fixed order because later rows carry the row ids that earlier ones returned. A
 * failure prints SQLite's message where it happens and travels up as false or an empty optional,
 * which ends the run.
 */
#include "received_rows_loop.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "bench_report.h"
#include "orlix/core/uuid.h"
#include "orlix/db/connection.h"
#include "orlix/db/database.h"
#include "support/sync_device_setup.h"
#include "sync_bench_device.h"

namespace orlix::bench {
namespace {

constexpr int kNotesPerPage = 1'000;
constexpr const char* kAt = "2026-03-02T09:00:00+00:00";
// The digest a link keeps of its last document; any well-formed one costs the same.
const std::string kDigest(64, 'a');

// Callers pick a statement by its place in this list, and the n-th value they pass is bound to ?n.
// A number used twice is bound once: in the first statement ?2 fills both created_at and
// updated_at.
constexpr std::array<const char*, 5> kStatements = {
    "INSERT INTO recordings (file_path, duration_ms, sample_rate, channels, file_size_bytes, owner_key, created_at, "
    "updated_at) VALUES ('', 1800000, 16000, 1, 57600044, ?1, ?2, ?2)",
    "INSERT INTO transcriptions (recording_id, text, language, provider, confidence, owner_key, created_at) "
    "VALUES (?1, ?2, 'en', 'whisper', 0.9, ?3, ?4)",
    "INSERT INTO notes (transcription_id, title, summary, note_type, owner_key, content_revision, created_at, "
    "updated_at) VALUES (?1, ?2, ?3, 'meeting', ?4, 1, ?5, ?5)",
    "INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at) VALUES (?1, ?2, ?3, ?4)",
    "INSERT INTO sync_entity_links (account_scope, kind, local_id, object_id, local_revision, last_synced_revision, "
    "last_plaintext_sha256, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, 1, 1, ?5, ?6, ?6)",
};

// Owns its prepared statements but only borrows the connection, which must outlive it.
class Loop {
 public:
  explicit Loop(sqlite3* db) : db_(db) {}
  // Finalizing a null statement does nothing in SQLite, so this also works when prepare() stopped
  // halfway.
  ~Loop() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_finalize(forget_journal_row_);
  }

  // Has to succeed before the first note(), which binds and steps these statements without
  // checking them.
  bool prepare() {
    for (std::size_t i = 0; i < kStatements.size(); ++i) {
      if (sqlite3_prepare_v2(db_, kStatements[i], -1, &statements_[i], nullptr) != SQLITE_OK) return failed();
    }
    // The journal row the note's own trigger made goes, as the receiving side forgets it.
    return sqlite3_prepare_v2(db_, "DELETE FROM sync_dirty_entities WHERE account_scope = ?1 AND kind = 'note' AND "
                                   "local_id = ?2", -1, &forget_journal_row_, nullptr) == SQLITE_OK || failed();
  }

  // Writes one note with its linked rows inside a savepoint. A false return leaves the savepoint
  // and the surrounding transaction open, so the caller must stop there.
  bool note(int index) {
    const std::string scope = sync::testing::kOwner;
    if (!exec("SAVEPOINT received")) return false;
    const auto recording = insert(0, {text(scope), text(kAt)});
    if (!recording) return false;
    const auto transcription =
        insert(1, {integer(*recording), text(bench_note_transcript(index)), text(scope), text(kAt)});
    if (!transcription) return false;
    const auto note = insert(2, {integer(*transcription), text(bench_note_title(index)),
                                 text(bench_note_summary(index)), text(scope), text(kAt)});
    if (!note) return false;
    if (!insert(3, {integer(*note), integer(*recording), integer(*transcription), text(kAt)})) return false;
    // One link per entity, each with its own kind, local id and fresh UUID, so a note adds three
    // rows here.
    for (const auto& [kind, id] : {std::pair{"note", *note}, {"transcription", *transcription},
                                   {"recording", *recording}}) {
      if (!insert(4, {text(scope), text(kind), integer(id), text(uuid::new_v7()), text(kDigest), text(kAt)})) {
        return false;
      }
    }
    // Comes after the note's insert, whose trigger makes the row. A DELETE that matches nothing
    // still ends in SQLITE_DONE and counts as success.
    sqlite3_bind_text(forget_journal_row_, 1, scope.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(forget_journal_row_, 2, *note);
    if (!run(forget_journal_row_)) return false;
    return exec("RELEASE received");
  }

  bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || failed(); }

 private:
  // `is_text` decides which of the two other members is bound; the unused one stays empty or zero.
  struct Value {
    bool is_text;
    std::string text;
    sqlite3_int64 integer;
  };
  static Value text(std::string value) { return {true, std::move(value), 0}; }
  static Value integer(sqlite3_int64 value) { return {false, {}, value}; }

  // Binds the values in order, runs the statement and returns the new row's id. Bindings outlast a
  // reset, so each call has to pass a value for every parameter or the last note's value would be
  // written again.
  std::optional<sqlite3_int64> insert(std::size_t statement, std::initializer_list<Value> values) {
    sqlite3_stmt* s = statements_[statement];
    int i = 0;
    for (const Value& v : values) {
      // SQLite numbers parameters from 1, so the count goes up before the bind.
      ++i;
      if (v.is_text) {
        sqlite3_bind_text(s, i, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_int64(s, i, v.integer);
      }
    }
    if (!run(s)) return std::nullopt;
    // SQLite puts this value back when a trigger ends, so rows added by the triggers do not
    // replace the id of the row inserted here.
    return sqlite3_last_insert_rowid(db_);
  }

  // Resets at once, whatever the result, because a statement that is still active cannot be bound
  // again. The reset reports the same error as the step, so failed() still prints the right
  // message.
  bool run(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE || failed();
  }

  // The fixed false result lets callers write `condition || failed()` and get the message and the
  // return value in one expression.
  bool failed() {
    std::fprintf(stderr, "received rows: %s\n", sqlite3_errmsg(db_));
    return false;
  }

  sqlite3* db_;
  // Starts as all nulls, which the destructor relies on.
  std::array<sqlite3_stmt*, kStatements.size()> statements_{};
  sqlite3_stmt* forget_journal_row_ = nullptr;
};

}  // namespace

// Returns the seconds spent, or nothing on failure. `count` must be at least 1, since the
// transaction that the last COMMIT closes is begun inside the loop.
std::optional<double> write_received_rows(const std::filesystem::path& file, int count) {
  {
    // The pool serves the migrations only and goes out of scope before the connection for the
    // timed writes is opened.
    auto pool = db::connect(file.string());
    if (!pool) return std::fprintf(stderr, "connect: %s\n", pool.error().to_string().c_str()), std::nullopt;
    if (auto migrated = db::run_migrations(**pool); !migrated) {
      return std::fprintf(stderr, "migrations: %s\n", migrated.error().to_string().c_str()), std::nullopt;
    }
  }
  auto conn = db::Connection::open(file.string());
  if (!conn) return std::fprintf(stderr, "open: %s\n", conn.error().to_string().c_str()), std::nullopt;
  Loop loop(conn->handle());
  if (!loop.prepare()) return std::nullopt;
  // Migrating, opening and preparing are done by now, so the time covers just the writes and their
  // commits.
  const double start = now_seconds();
  for (int i = 0; i < count; ++i) {
    // With 2,500 notes, transactions begin at 0, 1,000 and 2,000; the two later ones first commit
    // the page before them.
    if (i % kNotesPerPage == 0) {
      if (i > 0 && !loop.exec("COMMIT")) return std::nullopt;
      // As a received page is applied: its savepoints' journals kept in memory.
      if (!loop.exec("PRAGMA temp_store = MEMORY") || !loop.exec("BEGIN IMMEDIATE")) return std::nullopt;
    }
    if (!loop.note(i)) return std::nullopt;
  }
  // Commits the last page, full or not, before the clock is read, so its cost is counted too.
  if (!loop.exec("COMMIT")) return std::nullopt;
  return now_seconds() - start;
}

}  // namespace orlix::bench
