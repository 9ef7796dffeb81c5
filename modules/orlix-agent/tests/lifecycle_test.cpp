/*
 * Runs the interaction logs, one Markdown file per local day, through appending, reading back,
 * cleaning up and redacting. Tests build a LogsFixture, put files into its folder or log through
 * the manager, move the clock if needed and then compare results, files and warnings. The date in
 * a file's name decides its age, so the clock and the time zone fix every expected result. Trouble
 * with a single file is reported and the work goes on with the others.
 */
#include "orlix/agent/lifecycle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/core/testing/zone_scope.h"

namespace orlix::agent {
namespace {

using orlix::testing::read_file;
using orlix::testing::TempDir;
using orlix::testing::write_file;

// Pass only well-formed text: the parse result is dereferenced at once.
time::Timestamp instant(const char* rfc3339) { return *time::parse_rfc3339(rfc3339); }

// A logs folder under a temporary home, in Paris time, on a clock the test sets.
struct LogsFixture {
  // `now` is a UTC instant, while file names and entry times follow Paris. Retention is in days.
  explicit LogsFixture(const char* now, std::uint32_t retention = 30)
      : clock(instant(now)), logs(dir.path() / ".orlix" / "logs", retention, clock) {}
  std::filesystem::path file(std::string_view date) const { return logs.logs_dir() / (std::string(date) + ".md"); }
  // Makes the folder first, because the fixture itself leaves it missing and some tests depend on
  // that.
  void add(std::string_view name, std::string_view text = "x") const {
    std::filesystem::create_directories(logs.logs_dir());
    write_file(logs.logs_dir() / name, text);
  }
  // Members are built in this order and destroyed in reverse. `logs` takes the folder's path and
  // keeps following the clock, so both must stay declared before it.
  time::testing::ZoneScope zone{"Europe/Paris"};
  TempDir dir;
  time::testing::ManualClock clock;
  DataLifecycleManager logs;
};

TEST(InteractionLogs, TwoEntriesMakeOneFileOfTheLocalDate) {
  // 23:30:05 UTC is 00:30:05 in Paris, so the entry belongs in the file of 1 March, not 28
  // February.
  LogsFixture f("2025-02-28T23:30:05Z");  // already 1 March in Paris
  ASSERT_TRUE(f.logs.log_interaction("note_processing", "what I said\non two lines", "a title", {}));
  f.clock.set(instant("2025-03-01T08:00:00Z"));
  // Actions are written as quoted strings with quotes, backslashes and newlines escaped, whereas
  // the input text above keeps its line break as it is.
  const std::vector<std::string> actions = {"a", "say \"hi\"\\now\n"};
  ASSERT_TRUE(f.logs.log_interaction("workout-review", "in", "out", actions));
  EXPECT_EQ(read_file(f.file("2025-03-01")),
            "\n## 00:30:05 - note_processing\n"
            "**Input:** what I said\non two lines\n"
            "**Output:** a title\n"
            "**Actions:** []\n"
            "\n## 09:00:00 - workout-review\n"
            "**Input:** in\n"
            "**Output:** out\n"
            "**Actions:** [\"a\", \"say \\\"hi\\\"\\\\now\\n\"]\n");
  // A single entry in the folder proves that no file was made for the UTC date and no side file
  // stayed behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.logs.logs_dir()), {}), 1);
}

TEST(InteractionLogs, AppendFailsWhenTheFolderCannotBeMade) {
  LogsFixture f("2025-03-01T08:00:00Z");
  // A plain file named `.orlix` stands where a folder is needed, so creating `logs` below it
  // fails.
  write_file(f.dir.path() / ".orlix", "a file in the way");
  auto appended = f.logs.log_interaction("a", "b", "c", {});
  ASSERT_FALSE(appended);
  EXPECT_EQ(appended.error().kind, LifecycleError::Kind::WriteFile);
  EXPECT_EQ(appended.error().to_string(),
            "Failed to write file " + f.logs.logs_dir().string() + ": Not a directory (os error 20)");
}

TEST(InteractionLogs, RecentDaysComeBackNewestFirst) {
  LogsFixture f("2025-03-31T10:00:00Z");
  EXPECT_TRUE(f.logs.get_recent_logs(3).empty()) << "no folder";
  f.add("2025-03-31.md", "today");
  f.add("2025-03-29.md", "two days ago");
  f.add("2025-03-28.md", "three days ago");
  EXPECT_TRUE(f.logs.get_recent_logs(0).empty());
  // The number counts calendar days including today, not files: 3 covers 31, 30 and 29 March. The
  // 30th has no file and is passed over, and the 28th is only reached with 4.
  EXPECT_EQ(f.logs.get_recent_logs(3),
            (std::vector<std::string>{"# 2025-03-31\ntoday", "# 2025-03-29\ntwo days ago"}));
  EXPECT_EQ(f.logs.get_recent_logs(4).size(), 3u);
}

TEST(InteractionLogs, AnUnreadableDayIsSkippedWithAWarning) {
  LogsFixture f("2025-03-31T10:00:00Z");
  f.add("2025-03-31.md", "today");
  // 0xff is never valid UTF-8, so this day can't be returned as text; the other day still is.
  f.add("2025-03-30.md", "bad \xff byte");
  log::testing::LogCapture log("orlix_agent::lifecycle");
  EXPECT_EQ(f.logs.get_recent_logs(2), std::vector<std::string>{"# 2025-03-31\ntoday"});
  EXPECT_EQ(log.messages(), std::vector<std::string>{"Failed to read log \"" + f.file("2025-03-30").string() +
                                                     "\": stream did not contain valid UTF-8"});
}

TEST(InteractionLogs, HugeRequestsAreCutToTenYears) {
  // Both numbers are the largest 32-bit value, so day arithmetic without a limit would leave the
  // calendar.
  LogsFixture f("2025-03-31T10:00:00Z", 4294967295u);
  // Ten years means 3650 days with today as the first: 3649 days before 2025-03-31 is 2015-04-04,
  // so the day before that is left out.
  f.add("2015-04-04.md", "the oldest day of ten years");
  f.add("2015-04-03.md", "a day too old");
  EXPECT_EQ(f.logs.get_recent_logs(4294967295u), std::vector<std::string>{"# 2015-04-04\nthe oldest day of ten years"});
  // Cleanup doesn't use the ten-year limit: the file of 2015-04-03, too old to be read back above,
  // is still kept.
  auto cleaned = f.logs.cleanup_logs();
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(*cleaned, CleanupResult{}) << "a cutoff before the calendar expires nothing";
  EXPECT_TRUE(std::filesystem::exists(f.file("2015-04-03")));
}

TEST(InteractionLogs, ACutoffBeforeTheTimestampRangeExpiresNothing) {
  LogsFixture f("1677-09-22T00:00:00Z", 365);  // a day after the earliest instant
  // Even the oldest date must stay, since a cutoff 365 days back can't be expressed as a timestamp
  // here.
  f.add("0001-01-01.md");
  auto cleaned = f.logs.cleanup_logs();
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->deleted_count, 0u);
  EXPECT_EQ(f.logs.get_recent_logs(3650).size(), 0u);
}

TEST(InteractionLogs, CleanupKeepsTheRetentionWindowAndOtherFiles) {
  LogsFixture f("2025-03-31T10:00:00Z", 30);
  // "old entry" is 9 bytes, the freed size expected below.
  f.add("2025-02-28.md", "old entry");
  // 30 days before 31 March is 1 March. The cutoff day itself is kept; only earlier days expire.
  f.add("2025-03-01.md");
  f.add("2025-03-31.md");
  f.add("notes.md");
  f.add("summary.txt");
  // The date is old enough, but only names made of a date and `.md` count as logs.
  f.add("2020-01-01.txt");
  log::testing::LogCapture log("orlix_agent::lifecycle");
  auto cleaned = f.logs.cleanup_logs();
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(*cleaned, (CleanupResult{1, 9, {}}));
  EXPECT_FALSE(std::filesystem::exists(f.file("2025-02-28")));
  for (const char* kept : {"2025-03-01.md", "2025-03-31.md", "notes.md", "summary.txt", "2020-01-01.txt"}) {
    EXPECT_TRUE(std::filesystem::exists(f.logs.logs_dir() / kept)) << kept;
  }
  EXPECT_TRUE(log.has("Deleted old log: \"" + f.file("2025-02-28").string() + "\""));
  EXPECT_TRUE(log.has("Log cleanup complete: 1 files deleted, 9 bytes freed"));
}

TEST(InteractionLogs, ZeroRetentionAndNoFolderCleanNothing) {
  // Zero turns cleanup off; it doesn't mean that everything is expired.
  LogsFixture off("2025-03-31T10:00:00Z", 0);
  off.add("2000-01-01.md");
  auto cleaned = off.logs.cleanup_logs();
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(*cleaned, CleanupResult{});
  EXPECT_TRUE(std::filesystem::exists(off.file("2000-01-01")));

  LogsFixture missing("2025-03-31T10:00:00Z", 30);
  cleaned = missing.logs.cleanup_logs();
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(*cleaned, CleanupResult{});
}

TEST(InteractionLogs, AFolderThatCannotBeRemovedIsReportedAndTheRestGoesOn) {
  LogsFixture f("2025-03-31T10:00:00Z", 30);
  f.add("2025-01-01.md");
  // A folder with the name of an expired log. It can't be deleted as a file, so it ends up in
  // `errors`, while the call itself succeeds and the real log still goes.
  std::filesystem::create_directories(f.logs.logs_dir() / "2024-12-31.md");
  auto cleaned = f.logs.cleanup_logs();
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->deleted_count, 1u);
  EXPECT_EQ(cleaned->errors, std::vector<std::string>{"Failed to delete \"" + f.file("2024-12-31").string() +
                                                      "\": Is a directory (os error 21)"});
}

TEST(InteractionLogs, RedactionBlanksTheNoteButNotLongerIds) {
  LogsFixture f("2025-03-31T10:00:00Z");
  f.add("2025-03-30.md", "see note_id:7 and note_7");
  f.add("2025-03-31.md", "note_70 and note_id:71 stay, note_7. goes, note_7");
  f.add("2025-03-29.md", "nothing about it, note_70");
  f.add("2025-03-29.txt", "note_7 outside the logs");
  const auto untouched = f.file("2025-03-29");
  // An old write time makes a rewrite visible even if the content came out the same. It must be
  // set after the file is written.
  const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  std::filesystem::last_write_time(untouched, old_time);

  auto redacted = f.logs.redact_note_from_logs(7);
  ASSERT_TRUE(redacted);
  // Counts changed files, not mentions: four mentions are blanked in two files.
  EXPECT_EQ(*redacted, 2u);
  EXPECT_EQ(read_file(f.file("2025-03-30")), "see [REDACTED] and [REDACTED]");
  EXPECT_EQ(read_file(f.file("2025-03-31")), "note_70 and note_id:71 stay, [REDACTED]. goes, [REDACTED]");
  EXPECT_EQ(read_file(untouched), "nothing about it, note_70");
  EXPECT_EQ(std::filesystem::last_write_time(untouched), old_time) << "a file without the note is not rewritten";
  EXPECT_EQ(read_file(f.logs.logs_dir() / "2025-03-29.txt"), "note_7 outside the logs");
  EXPECT_FALSE(std::filesystem::exists(f.logs.logs_dir() / "2025-03-30.md.tmp"));
}

TEST(InteractionLogs, RedactionWithoutAFolderCreatesNothing) {
  LogsFixture f("2025-03-31T10:00:00Z");
  auto redacted = f.logs.redact_note_from_logs(7);
  ASSERT_TRUE(redacted);
  EXPECT_EQ(*redacted, 0u);
  EXPECT_FALSE(std::filesystem::exists(f.logs.logs_dir()));
}

TEST(InteractionLogs, RedactionTextRules) {
  // A mention ends where no further digit follows, so `note_77` isn't note 7 but `note_7note_7` is
  // two mentions. What stands before it doesn't matter, as `xnote_id:7y` shows. A negative id is
  // matched with its sign.
  const struct {
    const char* text;
    std::int64_t id;
    const char* redacted;
  } cases[] = {
      {"note_7", 7, "[REDACTED]"},
      {"note_7note_7", 7, "[REDACTED][REDACTED]"},
      {"note_77 note_7", 7, "note_77 [REDACTED]"},
      {"xnote_id:7y", 7, "x[REDACTED]y"},
      {"note_id:70", 7, "note_id:70"},
      {"note_-5 and note_-50", -5, "[REDACTED] and note_-50"},
      {"", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(redact_note_mentions(c.text, c.id), c.redacted);
  }
}

// Redaction reads a file and writes it back, so an entry appended in between would vanish unless
// the two exclude each other.
TEST(InteractionLogs, AppendsFromManyThreadsAllLand) {
  LogsFixture f("2025-03-31T10:00:00Z");
  f.add("2025-03-31.md", "");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        // One thread also redacts, at i = 0, 5, 10, 15 and 20, while all four append.
        if (t == 0 && i % 5 == 0) {
          // A failed ASSERT returns only from this lambda, so the other threads run on and are
          // still joined.
          ASSERT_TRUE(f.logs.redact_note_from_logs(7));
        }
        ASSERT_TRUE(f.logs.log_interaction("agent", "note_7", "out", {}));
      }
    });
  }
  for (auto& t : threads) t.join();
  const auto text = read_file(f.file("2025-03-31"));
  std::size_t entries = 0;
  // Each entry starts with this heading and the logged texts don't contain it, so the count equals
  // the appends: 4 threads with 25 each make 100.
  for (auto pos = text.find("\n## "); pos != std::string::npos; pos = text.find("\n## ", pos + 1)) ++entries;
  EXPECT_EQ(entries, 100u) << "no redaction's rewrite loses an entry appended meanwhile";
}

TEST(LifecycleError, DisplayTexts) {
  EXPECT_EQ((LifecycleError{LifecycleError::Kind::ReadDirectory, "/l", "m"}).to_string(), "Failed to read directory /l: m");
  EXPECT_EQ((LifecycleError{LifecycleError::Kind::DeleteFile, "/l/a.md", "m"}).to_string(), "Failed to delete file /l/a.md: m");
  EXPECT_EQ((LifecycleError{LifecycleError::Kind::WriteFile, "/l/a.md", "m"}).to_string(), "Failed to write file /l/a.md: m");
  // A database error concerns no file, so its text has no path.
  EXPECT_EQ((LifecycleError{LifecycleError::Kind::Database, {}, "m"}).to_string(), "Database error: m");
}

}  // namespace
}  // namespace orlix::agent
