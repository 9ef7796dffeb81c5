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
#include "generated_notes.h"
#include "orlix/db/database.h"
#include "orlix/db/repository/note_search.h"
#include "orlix/db/repository/notes.h"

namespace {

using namespace orlix;

constexpr int kNotes = 100'000;
constexpr int kQueries = 200;
constexpr std::int64_t kLimit = 10;
constexpr const char* kOwner = bench::kNotesOwner;
// Bumped whenever the generated data changes, so that an old file is not reused.
constexpr const char* kDataVersion = "notes-v2";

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

  std::mt19937_64 rng(bench::kNotesSeed);
  const std::vector<std::string> vocabulary = bench::make_vocabulary(rng);
  if (!bench::ensure_generated_notes(file, kNotes, kDataVersion, vocabulary)) return 1;

  bench::ZipfWords words(vocabulary);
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
