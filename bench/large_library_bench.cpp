// A long-time user's library: 100,000 notes of one owner (the signed-out user of a fresh home), each figure
// beside a baseline doing the same work in the same run.
// - Window-less start: `orlix-cli invoke get_settings` on a home holding the 100,000 notes, beside the same
//   start on a home with none; the wall time of each process.
// - A get_notes page of 50 and a search_notes query, sent to one `orlix-cli session` as the front end sends
//   them (command layer, owner scope, replies written), beside a raw SQLite loop on the same file running the
//   page's own query and the same full-text query (bm25 order, the owner's live notes, their texts read).
// - One transcription edit through the project's repository on a connection of its pool (the triggers that
//   journal the edit for sync included), at 100,000 notes beside the same edit at 1,000.
// Requests of the two sides take turns; each round gives the median of its requests.
//   bench-large-library <orlix-cli> <work dir> [rounds]
// The notes are generated once per version into the work dir and copied into a fresh home per run, so that
// nothing the product writes reaches the kept file.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "child_process.h"
#include "generated_notes.h"
#include "line_program.h"
#include "orlix/db/database.h"
#include "orlix/db/repository/note_search.h"
#include "orlix/db/repository/transcriptions.h"
#include "orlix/json/writer.h"

namespace {

using namespace orlix;

constexpr int kManyNotes = 100'000;
constexpr int kFewNotes = 1'000;
constexpr int kRequests = 60;
constexpr int kEdits = 40;
constexpr std::int64_t kPageSize = 50;
constexpr std::int64_t kSearchLimit = 50;
// The owner key of the signed-out user, whose notes a home without an account lists.
constexpr const char* kOwner = "local:default";
// Bumped whenever the generated data changes, so that an old file is not reused.
constexpr const char* kDataVersion = "notes-one-owner-v1";

std::filesystem::path database_of(const std::filesystem::path& home) {
  return home / "data" / "com.orlix.desktop" / "orlix.db";
}

// A fresh home whose database is a copy of `notes` (none for an empty home).
std::filesystem::path home_with(const std::filesystem::path& work_dir, const std::string& name,
                                const std::filesystem::path& notes) {
  const auto home = bench::fresh_folder(work_dir, name);
  std::filesystem::create_directories(database_of(home).parent_path());
  if (!notes.empty()) std::filesystem::copy_file(notes, database_of(home));
  return home;
}

std::string json_text(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

// One prepared statement whose rows are read to the end, every column fetched as the product reads it.
class RawQuery {
 public:
  RawQuery(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~RawQuery() { sqlite3_finalize(st_); }
  bool ok() const { return st_ != nullptr; }
  // Binds the parameters in order (texts and integers) and reads every row; the row count, or -1.
  int run(const std::function<void(sqlite3_stmt*)>& bind) {
    bind(st_);
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st_); ++c) {
        if (sqlite3_column_type(st_, c) == SQLITE_TEXT) (void)sqlite3_column_text(st_, c);
      }
      ++rows;
    }
    sqlite3_reset(st_);
    return rc == SQLITE_DONE ? rows : -1;
  }

 private:
  sqlite3_stmt* st_ = nullptr;
};

constexpr const char* kPageSql =
    "SELECT notes.id, notes.title, notes.summary, notes.processing_status, notes.processing_error, "
    "notes.note_type, notes.metadata, notes.project_id, notes.owner_key, notes.content_revision, "
    "notes.created_at, transcriptions.text, transcriptions.language, transcriptions.provider, "
    "transcriptions.confidence, recordings.file_path, recordings.duration_ms FROM notes "
    "INNER JOIN transcriptions ON notes.transcription_id = transcriptions.id "
    "INNER JOIN recordings ON transcriptions.recording_id = recordings.id "
    "WHERE notes.deleted_at IS NULL AND notes.owner_key = ?1 ORDER BY notes.created_at DESC LIMIT ?2 OFFSET ?3";

// The ranking the product's search starts from: the best matches of the index by bm25 alone, then those of
// the owner's live notes read with their texts.
constexpr const char* kSearchSql =
    "SELECT n.id, n.title, n.summary, n.created_at, t.text, hits.score FROM (SELECT rowid AS id, "
    "bm25(notes_fts) AS score FROM notes_fts WHERE notes_fts MATCH ?1 ORDER BY score LIMIT ?3) AS hits "
    "JOIN notes n ON n.id = hits.id AND n.deleted_at IS NULL AND n.owner_key = ?2 "
    "JOIN transcriptions t ON t.id = n.transcription_id ORDER BY hits.score";

bool measure_start(const std::string& cli, const std::filesystem::path& many, const std::filesystem::path& none,
                   int rounds, bench::RoundMedians& start) {
  const auto run = [&cli](const std::filesystem::path& home) {
    return bench::run_to_end({cli, "invoke", "get_settings"}, bench::private_home_environment(home), home / "cli.out");
  };
  // The first start of each home creates its folders and settings; only later ones are timed.
  if (run(many) != 0 || run(none) != 0) {
    return std::fprintf(stderr, "bench-large-library: orlix-cli failed; see %s\n", (many / "cli.out").c_str()), false;
  }
  return bench::take_turns(rounds, [&](bool project_turn, int) {
    const double t0 = bench::now_seconds();
    if (run(project_turn ? many : none) != 0) return false;
    (project_turn ? start.project : start.baseline).push_back((bench::now_seconds() - t0) * 1000);
    return true;
  });
}

bool measure_commands(const std::string& cli, const std::filesystem::path& home, const std::vector<std::string>& queries,
                      int rounds, bench::RoundMedians& page, bench::RoundMedians& search) {
  bench::LineProgram session({cli, "session"}, bench::private_home_environment(home), home / "session.err");
  sqlite3* db = nullptr;
  if (!session.started() || sqlite3_open_v2(database_of(home).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    return std::fprintf(stderr, "bench-large-library: the session or the raw connection failed\n"), false;
  }
  RawQuery raw_page(db, kPageSql), raw_search(db, kSearchSql);
  std::vector<std::string> matches;
  for (const auto& q : queries) matches.push_back(db::notes::build_fts5_query(q).value_or(""));
  const auto command = [&](const std::string& line) {
    const auto answer = bench::cli_request(session, line);
    if (answer && bench::is_ok_answer(*answer)) return true;
    std::fprintf(stderr, "bench-large-library: %s -> %s\n", line.c_str(), answer ? answer->substr(0, 300).c_str() : "(ended)");
    return false;
  };
  const auto get_page = [&](int i) {
    return command(R"({"cmd":"get_notes","args":{"page":)" + std::to_string(i % 20) + R"(,"limit":50}})");
  };
  const auto raw_get_page = [&](int i) {
    return raw_page.run([i](sqlite3_stmt* st) {
             sqlite3_bind_text(st, 1, kOwner, -1, SQLITE_STATIC);
             sqlite3_bind_int64(st, 2, kPageSize);
             sqlite3_bind_int64(st, 3, (i % 20) * kPageSize);
           }) == kPageSize;
  };
  const auto search_notes = [&](int i) {
    return command(R"({"cmd":"search_notes","args":{"query":)" + json_text(queries[i]) + "}}");
  };
  const auto raw_search_notes = [&](int i) {
    return raw_search.run([&](sqlite3_stmt* st) {
             sqlite3_bind_text(st, 1, matches[i].c_str(), -1, SQLITE_STATIC);
             sqlite3_bind_text(st, 2, kOwner, -1, SQLITE_STATIC);
             sqlite3_bind_int64(st, 3, kSearchLimit);
           }) >= 0;
  };
  bool ok = raw_page.ok() && raw_search.ok();
  // Warm both sides (page cache, statement caches, the session's first command) before anything is timed.
  for (int i = 0; ok && i < 10; ++i) ok = get_page(i) && raw_get_page(i) && search_notes(i) && raw_search_notes(i);
  for (int r = 0; ok && r < rounds; ++r) {
    ok = bench::take_request_turns(kRequests, r, get_page, raw_get_page, page) &&
         bench::take_request_turns(kRequests, r, search_notes, raw_search_notes, search);
  }
  sqlite3_close(db);
  if (session.finish() != 0 && ok) {
    return std::fprintf(stderr, "bench-large-library: the session failed; see %s\n", (home / "session.err").c_str()), false;
  }
  return ok;
}

// Edits of transcriptions spread over the file, each a changed text so that every update writes.
bool measure_edits(const std::filesystem::path& many, const std::filesystem::path& few, int rounds, bench::RoundMedians& edit) {
  auto many_pool = db::connect(many.string());
  auto few_pool = db::connect(few.string());
  if (!many_pool || !few_pool) return std::fprintf(stderr, "bench-large-library: connect failed\n"), false;
  auto many_lease = (*many_pool)->acquire();
  auto few_lease = (*few_pool)->acquire();
  if (!many_lease || !few_lease) return false;
  const db::TranscriptionRepository transcriptions;
  std::mt19937_64 rng(bench::kNotesSeed + 2);
  int edits = 0;
  const auto edit_one = [&](db::Connection& conn, int notes) {
    const auto id = static_cast<std::int64_t>(1 + rng() % static_cast<std::uint64_t>(notes));
    auto edited = transcriptions.update_text(conn, kOwner, id, "edited transcription " + std::to_string(++edits));
    if (!edited) std::fprintf(stderr, "bench-large-library: edit: %s\n", edited.error().to_string().c_str());
    return edited.has_value();
  };
  const auto at_many = [&](int) { return edit_one(**many_lease, kManyNotes); };
  const auto at_few = [&](int) { return edit_one(**few_lease, kFewNotes); };
  bool ok = true;
  for (int i = 0; ok && i < 5; ++i) ok = at_many(i) && at_few(i);
  for (int r = 0; ok && r < rounds; ++r) ok = bench::take_request_turns(kEdits, r, at_many, at_few, edit);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments<1>(argc, argv, "<orlix-cli>");
  if (!args) return 2;
  const auto& [cli_given] = args->leading;
  const std::string cli = std::filesystem::absolute(cli_given).string();
  std::filesystem::create_directories(args->work_dir);
  const auto work = std::filesystem::absolute(args->work_dir);

  std::mt19937_64 rng(bench::kNotesSeed);
  const std::vector<std::string> vocabulary = bench::make_vocabulary(rng);
  const bench::NoteOwners one_owner{.owner = kOwner, .mixed = false};
  const auto many_file = work / "notes-100k-one-owner.db";
  const auto few_file = work / "notes-1k-one-owner.db";
  if (!bench::ensure_generated_notes(many_file, kManyNotes, kDataVersion, vocabulary, one_owner) ||
      !bench::ensure_generated_notes(few_file, kFewNotes, kDataVersion, vocabulary, one_owner)) {
    return 1;
  }
  bench::ZipfWords words(vocabulary);
  std::vector<std::string> queries;
  for (int i = 0; i < kRequests; ++i) queries.push_back(words.text(rng, 1 + static_cast<int>(rng() % 3)));

  const auto many = home_with(work, "large-library/many", many_file);
  const auto none = home_with(work, "large-library/none", {});
  bench::RoundMedians start, page, search, edit;
  if (!measure_start(cli, many, none, args->rounds, start)) return 1;
  if (!measure_commands(cli, many, queries, args->rounds, page, search)) return 1;
  const auto few = home_with(work, "large-library/few", few_file);
  if (!measure_edits(database_of(many), database_of(few), args->rounds, edit)) return 1;

  bench::print_comparison({.name = "window-less start, 100k notes / none", .unit = "ms", .goal = "<= 1.2x"},
                          start.project, start.baseline);
  bench::print_comparison({.name = "get_notes page of 50 (100k notes, command layer)", .unit = "ms", .goal = "<= 2x"},
                          page.project, page.baseline);
  bench::print_comparison({.name = "search_notes p50 (100k notes, command layer)", .unit = "ms", .goal = "<= 2x"},
                          search.project, search.baseline);
  bench::print_comparison({.name = "transcription edit, 100k notes / 1k", .unit = "ms", .goal = "<= 2x"},
                          edit.project, edit.baseline);
  std::filesystem::remove_all(work / "large-library");
  return 0;
}
