/*
 * Builds a benchmark database once and reuses it for as long as its stored version matches. A
 * caller draws the vocabulary first and passes it in with the file's path; a matching version row
 * leads only to a migration, anything else to deletion and a full rewrite. Rows are written as
 * chains of recording, transcription and note, each linked to the row inserted just before it. The
 * version row goes in last, so a half-written file is never taken for a finished one.
 */
#include "generated_notes.h"

#include <sqlite3.h>

#include <cstdio>

#include "orlix/db/database.h"

namespace orlix::bench {

constexpr int kVocabulary = 5'000;

// A word's position matters as well as its spelling: ZipfWords weights index 0 with 1, index 1
// with 1/2, index 9 with 1/10. Adding, removing or reordering a draw from rng changes the words
// that follow, and so the generated data.
std::vector<std::string> make_vocabulary(std::mt19937_64& rng) {
  const std::string consonants = "bcdfghjklmnprstvwz";
  const std::string vowels = "aeiou";
  std::vector<std::string> words;
  std::vector<std::string> seen;
  std::uniform_int_distribution<int> syllables(1, 4);
  while (static_cast<int>(words.size()) < kVocabulary) {
    std::string w;
    const int n = syllables(rng);
    for (int i = 0; i < n; ++i) {
      w += consonants[rng() % consonants.size()];
      w += vowels[rng() % vowels.size()];
      // A third of the syllables get a closing consonant, so a syllable has two or three letters
      // and a word at most twelve.
      if (rng() % 3 == 0) w += consonants[rng() % consonants.size()];
    }
    // Drops a single open syllable such as "ba"; the loop runs on until enough distinct words are
    // kept.
    if (w.size() < 3) continue;
    bool duplicate = false;
    for (const auto& s : words) duplicate = duplicate || s == w;
    if (!duplicate) words.push_back(w);
  }
  return words;
}

namespace {

bool exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::fprintf(stderr, "generated notes: %s: %s\n", sql, message ? message : "?");
  // SQLite allocates the message, so it must be released here; freeing null does nothing.
  sqlite3_free(message);
  return false;
}

bool migrate(const std::filesystem::path& file) {
  auto pool = db::connect(file.string());
  if (!pool) return std::fprintf(stderr, "connect: %s\n", pool.error().to_string().c_str()), false;
  if (auto m = db::run_migrations(**pool); !m) {
    return std::fprintf(stderr, "migrations: %s\n", m.error().to_string().c_str()), false;
  }
  return true;
}

bool generate(const std::filesystem::path& file, const std::vector<std::string>& vocabulary, int count,
              const std::string& version, const NoteOwners& owners) {
  std::filesystem::remove(file);
  // A leftover write-ahead log or shared-memory file belongs to the deleted database and must not
  // be paired with the new one. Removing a file that does not exist is no error.
  std::filesystem::remove(file.string() + "-wal");
  std::filesystem::remove(file.string() + "-shm");
  if (!migrate(file)) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  // A seed of its own makes the rows independent of how far the caller's generator has advanced.
  std::mt19937_64 rng(kNotesSeed + 1);
  ZipfWords words(vocabulary);
  const auto prepare = [db](const char* sql, sqlite3_stmt** statement) {
    return sqlite3_prepare_v2(db, sql, -1, statement, nullptr) == SQLITE_OK;
  };
  // One transaction spans all the inserts, sparing a commit per row. After a failure COMMIT is
  // skipped, and closing the connection rolls the rows back.
  bool ok = exec(db, "BEGIN");
  sqlite3_stmt* recording = nullptr;
  sqlite3_stmt* transcription = nullptr;
  sqlite3_stmt* note = nullptr;
  ok = ok && prepare("INSERT INTO recordings (file_path, duration_ms, file_size_bytes, owner_key) "
                     "VALUES (?1, 60000, 1920044, ?2)",
                     &recording);
  ok = ok && prepare("INSERT INTO transcriptions (recording_id, text, provider, owner_key) "
                     "VALUES (?1, ?2, 'local', ?3)",
                     &transcription);
  ok = ok && prepare("INSERT INTO notes (transcription_id, title, summary, embedding, owner_key, "
                     "deleted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                     &note);
  std::vector<float> embedding(384);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> transcript_words(200, 400);
  for (int i = 0; ok && i < count; ++i) {
    // Rows 7, 27, 47 go to the other owner and rows 5, 38, 71 are deleted. The two cycles are
    // independent, so a row can be both, first at 467.
    const bool other_owner = owners.mixed && i % 20 == 7;
    const bool deleted = i % 33 == 5;
    const char* owner = other_owner ? "other-owner" : owners.owner.c_str();
    const std::string path = "recording_" + std::to_string(i) + ".wav";
    // The transient flag makes SQLite copy text that lives for one iteration; the owner's text
    // outlives the statements and can be bound static.
    sqlite3_bind_text(recording, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(recording, 2, owner, -1, SQLITE_STATIC);
    ok = sqlite3_step(recording) == SQLITE_DONE && sqlite3_reset(recording) == SQLITE_OK;
    const std::string text = words.text(rng, transcript_words(rng));
    // Must be read before the transcription is inserted, while the last row id is still the
    // recording's.
    sqlite3_bind_int64(transcription, 1, sqlite3_last_insert_rowid(db));
    sqlite3_bind_text(transcription, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(transcription, 3, owner, -1, SQLITE_STATIC);
    ok = ok && sqlite3_step(transcription) == SQLITE_DONE && sqlite3_reset(transcription) == SQLITE_OK;
    const std::string title = words.text(rng, 3 + static_cast<int>(rng() % 4));
    const std::string summary = words.text(rng, 25 + static_cast<int>(rng() % 20));
    for (float& f : embedding) f = unit(rng);
    sqlite3_bind_int64(note, 1, sqlite3_last_insert_rowid(db));
    sqlite3_bind_text(note, 2, title.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(note, 3, summary.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(note, 4, embedding.data(), static_cast<int>(embedding.size() * sizeof(float)),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(note, 5, owner, -1, SQLITE_STATIC);
    // Resetting a statement keeps its bindings, so a live note has to bind null explicitly;
    // otherwise row 6 would inherit the deletion date of row 5.
    if (deleted) sqlite3_bind_text(note, 6, "2026-01-01 00:00:00", -1, SQLITE_STATIC);
    else sqlite3_bind_null(note, 6);
    ok = ok && sqlite3_step(note) == SQLITE_DONE && sqlite3_reset(note) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "generated notes: insert failed: %s\n", sqlite3_errmsg(db));
  }
  // Statements are finalized before the close, which SQLite refuses while any remain; a statement
  // that was never prepared is null and is ignored.
  sqlite3_finalize(recording);
  sqlite3_finalize(transcription);
  sqlite3_finalize(note);
  ok = ok && exec(db, "COMMIT") && exec(db, "PRAGMA optimize") &&
       exec(db, ("CREATE TABLE bench_version(v TEXT); INSERT INTO bench_version VALUES ('" + version + "')").c_str());
  sqlite3_close(db);
  return ok;
}

bool is_current(const std::filesystem::path& file, const std::string& version) {
  if (!std::filesystem::exists(file)) return false;
  sqlite3* db = nullptr;
  bool current = false;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    // A missing table fails the prepare and an empty one yields no row; both count as not current.
    if (sqlite3_prepare_v2(db, "SELECT v FROM bench_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      current = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == version;
    }
    sqlite3_finalize(st);
  }
  // Runs after a failed open too, since SQLite can hand back a handle that still needs closing.
  sqlite3_close(db);
  return current;
}

}  // namespace

bool ensure_generated_notes(const std::filesystem::path& file, int count, const std::string& version,
                            const std::vector<std::string>& vocabulary, const NoteOwners& owners) {
  if (is_current(file, version)) return migrate(file);
  std::fprintf(stderr, "generated notes: writing %d notes in %s (once)\n", count, file.c_str());
  return generate(file, vocabulary, count, version, owners);
}

}  // namespace orlix::bench
