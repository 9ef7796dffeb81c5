// Note search at 100,000 notes: the project's NoteRepository::search (query builder, bm25 order, owner and
// soft-delete filters, rows read into notes) against one raw FTS5 "MATCH ... ORDER BY bm25" through the C API
// on the same file, query by query in turns. Prints the p50 and p95 lines.
//   bench-note-search <work dir> [rounds]
// The notes are generated once with a fixed seed (a few hundred words each of a 5,000-word vocabulary, a
// Zipf-like choice of words, a 384-float embedding per note, 5% of another owner, 3% soft-deleted) and
// stored through the project's migrations and triggers; the file is kept in the work dir for later runs.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "orlix/db/database.h"
#include "orlix/db/repository/note_search.h"
#include "orlix/db/repository/notes.h"

namespace {

using namespace orlix;

constexpr std::uint64_t kSeed = 20260117;
constexpr int kNotes = 100'000;
constexpr int kVocabulary = 5'000;
constexpr int kQueries = 200;
constexpr std::int64_t kLimit = 10;
constexpr const char* kOwner = "bench-owner";
// Bumped whenever the generated data changes, so that an old file is not reused.
constexpr const char* kDataVersion = "notes-v2";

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
      if (rng() % 3 == 0) w += consonants[rng() % consonants.size()];
    }
    if (w.size() < 3) continue;
    bool duplicate = false;
    for (const auto& s : words) duplicate = duplicate || s == w;
    if (!duplicate) words.push_back(w);
  }
  return words;
}

// Word ranks with probability about 1/rank, as in natural text.
class ZipfWords {
 public:
  ZipfWords(const std::vector<std::string>& words) : words_(words) {
    std::vector<double> weights;
    for (std::size_t i = 0; i < words.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
    pick_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }
  const std::string& next(std::mt19937_64& rng) { return words_[pick_(rng)]; }
  std::string text(std::mt19937_64& rng, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ' ';
      out += next(rng);
    }
    return out;
  }

 private:
  const std::vector<std::string>& words_;
  std::discrete_distribution<std::size_t> pick_;
};

bool exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::fprintf(stderr, "bench-note-search: %s: %s\n", sql, message ? message : "?");
  sqlite3_free(message);
  return false;
}

bool generate(const std::filesystem::path& file, const std::vector<std::string>& vocabulary) {
  std::filesystem::remove(file);
  std::filesystem::remove(file.string() + "-wal");
  std::filesystem::remove(file.string() + "-shm");
  {
    auto pool = db::connect(file.string());
    if (!pool) return std::fprintf(stderr, "connect: %s\n", pool.error().to_string().c_str()), false;
    if (auto m = db::run_migrations(**pool); !m) {
      return std::fprintf(stderr, "migrations: %s\n", m.error().to_string().c_str()), false;
    }
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  std::mt19937_64 rng(kSeed + 1);
  ZipfWords words(vocabulary);
  const auto prepare = [db](const char* sql, sqlite3_stmt** statement) {
    return sqlite3_prepare_v2(db, sql, -1, statement, nullptr) == SQLITE_OK;
  };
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
  for (int i = 0; ok && i < kNotes; ++i) {
    const bool other_owner = i % 20 == 7;
    const bool deleted = i % 33 == 5;
    const char* owner = other_owner ? "other-owner" : kOwner;
    const std::string path = "recording_" + std::to_string(i) + ".wav";
    sqlite3_bind_text(recording, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(recording, 2, owner, -1, SQLITE_STATIC);
    ok = sqlite3_step(recording) == SQLITE_DONE && sqlite3_reset(recording) == SQLITE_OK;
    const std::string text = words.text(rng, transcript_words(rng));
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
    if (deleted) sqlite3_bind_text(note, 6, "2026-01-01 00:00:00", -1, SQLITE_STATIC);
    else sqlite3_bind_null(note, 6);
    ok = ok && sqlite3_step(note) == SQLITE_DONE && sqlite3_reset(note) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "bench-note-search: insert failed: %s\n", sqlite3_errmsg(db));
  }
  sqlite3_finalize(recording);
  sqlite3_finalize(transcription);
  sqlite3_finalize(note);
  ok = ok && exec(db, "COMMIT") && exec(db, "PRAGMA optimize") &&
       exec(db, (std::string("CREATE TABLE bench_version(v TEXT); INSERT INTO bench_version VALUES ('") +
                 kDataVersion + "')").c_str());
  sqlite3_close(db);
  return ok;
}

bool is_current(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return false;
  sqlite3* db = nullptr;
  bool current = false;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT v FROM bench_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      current = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == kDataVersion;
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return current;
}

// The floor: the same match expression, ranked by FTS5 alone, ten rows read.
class RawSearch {
 public:
  explicit RawSearch(const std::filesystem::path& file) {
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(db_,
                       "SELECT rowid, bm25(notes_fts) FROM notes_fts WHERE notes_fts MATCH ?1 "
                       "ORDER BY bm25(notes_fts) LIMIT ?2",
                       -1, &st_, nullptr);
  }
  ~RawSearch() {
    sqlite3_finalize(st_);
    sqlite3_close(db_);
  }
  bool ok() const { return st_ != nullptr; }
  int run(const std::string& match) {
    sqlite3_bind_text(st_, 1, match.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(st_, 2, kLimit);
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(st_)) == SQLITE_ROW) ++rows;
    sqlite3_reset(st_);
    return rc == SQLITE_DONE ? rows : -1;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments(argc, argv);
  if (!args) return 2;
  const std::filesystem::path& dir = args->work_dir;
  const int rounds = args->rounds;
  std::filesystem::create_directories(dir);
  const auto file = dir / "notes-100k.db";

  std::mt19937_64 rng(kSeed);
  const std::vector<std::string> vocabulary = make_vocabulary(rng);
  if (!is_current(file)) {
    std::fprintf(stderr, "bench-note-search: generating %d notes in %s (once)\n", kNotes, file.c_str());
    if (!generate(file, vocabulary)) return 1;
  }

  ZipfWords words(vocabulary);
  std::vector<std::string> queries;
  std::vector<std::string> matches;
  for (int i = 0; i < kQueries; ++i) {
    queries.push_back(words.text(rng, 1 + static_cast<int>(rng() % 3)));
    auto match = db::notes::build_fts5_query(queries.back());
    matches.push_back(match.value_or(""));
  }

  auto pool = db::connect(file.string());
  if (!pool) return std::fprintf(stderr, "connect: %s\n", pool.error().to_string().c_str()), 1;
  auto lease = (*pool)->acquire();
  if (!lease) return 1;
  db::Connection& conn = **lease;
  const db::NoteRepository repository;
  RawSearch raw(file);
  if (!raw.ok()) return std::fprintf(stderr, "bench-note-search: raw statement failed\n"), 1;

  // Warm both paths (page cache and statement caches) before anything is timed.
  for (int i = 0; i < 20; ++i) {
    (void)repository.search(conn, kOwner, queries[i], std::nullopt, kLimit, 0);
    raw.run(matches[i]);
  }

  std::vector<double> project_p50, project_p95, baseline_p50, baseline_p95;
  for (int r = 0; r < rounds; ++r) {
    std::vector<double> project_ms, baseline_ms;
    for (int q = 0; q < kQueries; ++q) {
      // Which path goes first alternates, so neither always finds the other's pages warm.
      for (int turn = 0; turn < 2; ++turn) {
        const bool project_turn = (turn == 0) == ((q + r) % 2 == 0);
        const double start = bench::now_seconds();
        if (project_turn) {
          auto hits = repository.search(conn, kOwner, queries[q], std::nullopt, kLimit, 0);
          if (!hits) return std::fprintf(stderr, "search: %s\n", hits.error().to_string().c_str()), 1;
          project_ms.push_back((bench::now_seconds() - start) * 1000);
        } else {
          if (raw.run(matches[q]) < 0) return std::fprintf(stderr, "bench-note-search: raw query failed\n"), 1;
          baseline_ms.push_back((bench::now_seconds() - start) * 1000);
        }
      }
    }
    project_p50.push_back(bench::percentile(project_ms, 0.50));
    project_p95.push_back(bench::percentile(project_ms, 0.95));
    baseline_p50.push_back(bench::percentile(baseline_ms, 0.50));
    baseline_p95.push_back(bench::percentile(baseline_ms, 0.95));
  }
  bench::print_comparison({.name = "note search p50 (100k notes)", .unit = "ms", .goal = "<= 1.2x"}, project_p50,
                          baseline_p50);
  bench::print_comparison({.name = "note search p95 (100k notes)", .unit = "ms", .goal = "<= 1.2x"}, project_p95,
                          baseline_p95);
  return 0;
}
