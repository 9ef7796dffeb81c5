/*
 * Runs NoteRecordingRepository against an in-memory database with the migrated schema and a manual
 * clock, and compares the stored rows as rendered text. Most tests start from
 * create_pending_capture, which writes a recording, a transcription, a note and the link joining
 * them. Others then add a link with create, repoint one with set_transcription and read the result
 * back through list_with_data. The failure tests count rows across the four tables to show that a
 * refused or failed capture leaves nothing behind.
 */
#include "orlix/db/repository/note_recordings.h"

#include <gtest/gtest.h>

#include <chrono>

#include "orlix/db/repository/transcriptions.h"
#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::count_rows;
using testing::exec;
using testing::ManualClock;
using testing::rows;
using testing::value;

// The expected rows below partly spell this owner out as a literal, so a change here must be made
// there too.
constexpr std::string_view kOwner = "auth:issuer:alice";

// A valid input that tests alter one aspect at a time. captured_at stays unset, so the timestamps
// of the capture come from the repository's clock.
PendingCaptureInput capture(std::string file_path = "/rec/a.wav") {
  return {.owner_key = std::string(kOwner),
          .file_path = std::move(file_path),
          .meeting_template = "standup",
          .metadata = R"({"source":"mic"})",
          .duration_ms = 61'000,
          .file_size_bytes = 1'952'044,
          .note_type = NoteType::Meeting};
}

// GoogleTest builds a new fixture for each test, so ids, rows and clock changes don't carry over.
// clock_ must stay declared before repo_, because members are initialised in declaration order and
// repo_ is constructed from clock_.
class NoteRecordingRepositoryTest : public ::testing::Test {
 protected:
  // One complete capture adds one row to each table, so 4 means a single whole capture and 0 means
  // nothing was kept. The sum covers all owners and doesn't tell which table a stray row is in.
  std::int64_t rows_of_a_capture() {
    return count_rows(conn_, "recordings") + count_rows(conn_, "transcriptions") + count_rows(conn_, "notes") +
           count_rows(conn_, "note_recordings");
  }

  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:05:03.250+00:00")};
  NoteRecordingRepository repo_{clock_};
};

TEST_F(NoteRecordingRepositoryTest, PendingCaptureWritesFourRowsAtOneInstant) {
  auto made = repo_.create_pending_capture(conn_, capture());
  ASSERT_TRUE(made) << made.error().to_string();

  const std::string t = "2026-07-19T08:05:03.250+00:00";
  // The input carries no sample rate, channel count or sync state, so 16000, 1 and local_only are
  // values filled in on the way to the table.
  EXPECT_EQ(rows(conn_, "SELECT file_path, duration_ms, file_size_bytes, sample_rate, channels, owner_key, "
                        "created_at, updated_at, deleted_at, sync_asset_state FROM recordings"),
            std::vector<std::string>{"/rec/a.wav|61000|1952044|16000|1|auth:issuer:alice|" + t + "|" + t +
                                     "|NULL|local_only"});
  // The transcription text is still empty, which shows as two adjacent bars after the recording
  // id. A stored confidence of zero renders as 0.0 because render keeps a decimal point on reals.
  EXPECT_EQ(rows(conn_, "SELECT recording_id, text, language, provider, word_timestamps, confidence, owner_key, "
                        "created_at FROM transcriptions"),
            std::vector<std::string>{std::to_string(made->recording.id) + "||unknown|pending|NULL|0.0|" +
                                     std::string(kOwner) + "|" + t});
  EXPECT_EQ(rows(conn_, "SELECT transcription_id, title, summary, embedding, processing_status, processing_error, "
                        "note_type, metadata, meeting_template, owner_key, content_revision, project_id, "
                        "created_at, updated_at, deleted_at FROM notes"),
            std::vector<std::string>{std::to_string(made->transcription.id) +
                                     "|Pending transcription...|NULL|NULL|pending|NULL|meeting|{\"source\":\"mic\"}|"
                                     "standup|auth:issuer:alice|0|NULL|" + t + "|" + t + "|NULL"});
  EXPECT_EQ(rows(conn_, "SELECT note_id, recording_id, transcription_id, created_at FROM note_recordings"),
            std::vector<std::string>{std::to_string(made->note.id) + "|" + std::to_string(made->recording.id) + "|" +
                                     std::to_string(made->transcription.id) + "|" + t});

  // The returned rows are the stored ones.
  EXPECT_EQ(made->note.processing_status, ProcessingStatus::Pending);
  EXPECT_EQ(made->note.created_at, at(t));
  EXPECT_EQ(made->link.note_id, made->note.id);
  EXPECT_EQ(made->transcription.confidence, 0.0F);
}

// The capture time lies on the day before the clock's instant, so any column filled from the clock
// instead would stand out.
TEST_F(NoteRecordingRepositoryTest, PendingCaptureUsesTheCaptureTimeWhenGiven) {
  PendingCaptureInput input = capture();
  input.captured_at = at("2026-07-18T23:59:59+00:00");
  input.meeting_template.reset();
  input.metadata.reset();
  ASSERT_TRUE(repo_.create_pending_capture(conn_, input));
  // The join has no condition, yet yields exactly one row because each of the four tables holds
  // one.
  EXPECT_EQ(rows(conn_, "SELECT r.created_at, r.updated_at, t.created_at, n.created_at, n.updated_at, l.created_at, "
                        "n.meeting_template, n.metadata FROM recordings r, transcriptions t, notes n, "
                        "note_recordings l"),
            std::vector<std::string>{"2026-07-18T23:59:59+00:00|2026-07-18T23:59:59+00:00|2026-07-18T23:59:59+00:00|"
                                     "2026-07-18T23:59:59+00:00|2026-07-18T23:59:59+00:00|2026-07-18T23:59:59+00:00|"
                                     "NULL|NULL"});
}

TEST_F(NoteRecordingRepositoryTest, RefusedCapturesWriteNothing) {
  struct Case {
    const char* name;
    std::string owner, path;
    std::int64_t duration_ms, size;
    const char* expect;
  };
  // U+00A0 and U+3000 are spaces outside ASCII, so a check that trims only ASCII blanks would
  // accept that owner. The last case breaks two rules, an empty owner and a duration of -5, and
  // pins that the owner is reported first.
  const Case kCases[] = {
      {"owner of spaces", "   ", "a.wav", 0, 0, "Validation error: Pending capture owner cannot be empty"},
      {"owner of Unicode spaces", "\u00A0\u3000", "a.wav", 0, 0,
       "Validation error: Pending capture owner cannot be empty"},
      {"path of spaces", "acct", " \t ", 0, 0, "Validation error: Pending capture file path cannot be empty"},
      {"negative duration", "acct", "a.wav", -1, 0, "Validation error: Pending capture sizes cannot be negative"},
      {"negative size", "acct", "a.wav", 0, -1, "Validation error: Pending capture sizes cannot be negative"},
      {"the first check wins", "", "a.wav", -5, 0, "Validation error: Pending capture owner cannot be empty"},
  };
  // Refusals come before the transaction: an open outer transaction would make begin() fail instead.
  exec(conn_, "BEGIN");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PendingCaptureInput input = capture(c.path);
    input.owner_key = c.owner;
    input.duration_ms = c.duration_ms;
    input.file_size_bytes = c.size;
    EXPECT_EQ(testing::outcome(repo_.create_pending_capture(conn_, input)), c.expect);
  }
  exec(conn_, "ROLLBACK");
  EXPECT_EQ(rows_of_a_capture(), 0);
}

// Zero is the lowest size accepted, next to the refused -1. Blanks matter only to the emptiness
// check: the value is stored with its outer spaces, which the brackets in the query make visible.
TEST_F(NoteRecordingRepositoryTest, ZeroSizesAndUntrimmedValuesAreStored) {
  PendingCaptureInput input = capture(" a.wav ");
  input.owner_key = " acct ";
  input.duration_ms = 0;
  input.file_size_bytes = 0;
  ASSERT_TRUE(repo_.create_pending_capture(conn_, input));
  EXPECT_EQ(value(conn_, "SELECT '[' || file_path || '][' || owner_key || ']' FROM recordings"), "[ a.wav ][ acct ]");
}

TEST_F(NoteRecordingRepositoryTest, AFailureAnywhereLeavesNoRowOfTheCapture) {
  struct Case {
    const char* name;
    const char* sabotage;  // a temporary trigger that makes one step fail
  };
  // RAISE(ABORT) undoes only the failing statement and leaves the transaction open with its
  // earlier inserts. In the link case three rows are already written by then, so the zero count
  // depends on the repository rolling back.
  const Case kCases[] = {
      {"recording insert", "CREATE TEMP TRIGGER sabotage BEFORE INSERT ON recordings BEGIN "
                           "SELECT RAISE(ABORT, 'injected'); END"},
      {"transcription insert", "CREATE TEMP TRIGGER sabotage BEFORE INSERT ON transcriptions BEGIN "
                               "SELECT RAISE(ABORT, 'injected'); END"},
      {"note insert", "CREATE TEMP TRIGGER sabotage BEFORE INSERT ON notes BEGIN "
                      "SELECT RAISE(ABORT, 'injected'); END"},
      {"link insert", "CREATE TEMP TRIGGER sabotage BEFORE INSERT ON note_recordings BEGIN "
                      "SELECT RAISE(ABORT, 'injected'); END"},
      // A deferred foreign-key violation is only detected by COMMIT.
      {"commit", "PRAGMA defer_foreign_keys = ON; "
                 "CREATE TEMP TRIGGER sabotage AFTER INSERT ON note_recordings BEGIN "
                 "INSERT INTO note_tags (note_id, tag_id) VALUES (new.note_id, 999999); END"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    exec(conn_, c.sabotage);
    auto made = repo_.create_pending_capture(conn_, capture());
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind(), error::ErrorKind::Database) << made.error().to_string();
    EXPECT_EQ(rows_of_a_capture(), 0);
    // The search table isn't part of rows_of_a_capture, so it needs its own count.
    EXPECT_EQ(count_rows(conn_, "notes_fts"), 0);
    // All cases share one connection and one trigger name. Without the drop, the next CREATE would
    // fail and the old trigger would still fire.
    exec(conn_, "DROP TRIGGER sabotage; PRAGMA defer_foreign_keys = OFF");
  }
  // The connection is usable again: no transaction was left open.
  ASSERT_TRUE(repo_.create_pending_capture(conn_, capture()));
  EXPECT_EQ(rows_of_a_capture(), 4);
}

// The second recording ends up with two links, one to its own note and one to the first note. The
// list must hold only the first note's links, ordered by link time: 09:00:00 comes before
// 08:05:03.250.
TEST_F(NoteRecordingRepositoryTest, ListsANotesRecordingsNewestFirst) {
  auto first = repo_.create_pending_capture(conn_, capture("/rec/first.wav"));
  ASSERT_TRUE(first);
  clock_.advance(10s);
  auto second = repo_.create_pending_capture(conn_, capture("/rec/second.wav"));
  ASSERT_TRUE(second);
  exec(conn_, "UPDATE recordings SET remote_asset_id = '0190f2c4-aaaa-7bbb-8ccc-000000000001', "
              "sync_asset_state = 'uploaded' WHERE file_path = '/rec/second.wav'");
  // A pending transcription has empty text, so a distinct one is needed to prove that the entry
  // carries the right transcription.
  exec(conn_, "UPDATE transcriptions SET text = 'second part' WHERE id = " + std::to_string(second->transcription.id));
  // Append the second capture's recording to the first note, with a later link time.
  auto appended = repo_.create(conn_, first->note.id, second->recording.id, second->transcription.id,
                               at("2026-07-19T09:00:00+00:00"));
  ASSERT_TRUE(appended) << appended.error().to_string();
  EXPECT_EQ(appended->created_at, at("2026-07-19T09:00:00+00:00"));

  auto list = repo_.list_with_data(conn_, first->note.id);
  ASSERT_TRUE(list) << list.error().to_string();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].id, appended->id);
  EXPECT_EQ((*list)[0].file_path, "/rec/second.wav");
  EXPECT_EQ((*list)[0].transcription_text, "second part");
  EXPECT_EQ((*list)[0].sync_asset_state, "uploaded");
  EXPECT_TRUE((*list)[0].remote_asset_available);
  EXPECT_EQ((*list)[1].id, first->link.id);
  EXPECT_EQ((*list)[1].duration_ms, 61'000);
  EXPECT_FALSE((*list)[1].remote_asset_available);

  // An unknown note id is not an error here: the call succeeds with an empty list.
  auto none = repo_.list_with_data(conn_, 424242);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// The recording and transcription ids are real, so the missing note is the only reason to fail.
// The Database kind shows that the refusal comes from the foreign key.
TEST_F(NoteRecordingRepositoryTest, ALinkToAMissingNoteIsRefusedByTheSchema) {
  auto made = repo_.create_pending_capture(conn_, capture());
  ASSERT_TRUE(made);
  auto link = repo_.create(conn_, 999, made->recording.id, made->transcription.id, clock_.now());
  ASSERT_FALSE(link);
  EXPECT_EQ(link.error().kind(), error::ErrorKind::Database);
}

// Only the transcription id of the link changes; its recording and creation time must survive. The
// listing then shows "clip" instead of the empty pending text, so it follows the link's current
// transcription.
TEST_F(NoteRecordingRepositoryTest, ALinkCanBePointedAtAnotherTranscription) {
  auto made = repo_.create_pending_capture(conn_, capture());
  ASSERT_TRUE(made);
  auto own = TranscriptionRepository(clock_).create(conn_, kOwner, made->recording.id, {.text = "clip", .language = "en",
                                                                                        .provider = "local"});
  ASSERT_TRUE(own);
  auto moved = repo_.set_transcription(conn_, made->link.id, own->id);
  ASSERT_TRUE(moved) << moved.error().to_string();
  EXPECT_EQ(moved->transcription_id, own->id);
  EXPECT_EQ(moved->recording_id, made->recording.id);
  EXPECT_EQ(moved->created_at, made->link.created_at);
  auto listed = repo_.list_with_data(conn_, made->note.id);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].transcription_text, "clip");

  // The database holds a single link, so an id 100 higher matches none. That must surface as a Not
  // found error, not as a silent update of zero rows.
  auto missing = repo_.set_transcription(conn_, made->link.id + 100, own->id);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Not found: Note recording not found");
}

}  // namespace
}  // namespace orlix::db
