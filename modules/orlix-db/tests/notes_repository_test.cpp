/*
 * Checks how NoteRepository reads, creates, updates and soft-deletes notes: who may see a note,
 * which columns each update touches, and how stored texts it does not know are treated. Notes are
 * made as pending captures, put into the wanted state with plain SQL, passed through one
 * repository call, and then read back with raw SQL so that the check does not depend on the code
 * under test. Captures and repository share a hand-driven clock, which makes each expected
 * timestamp an exact text. Calls that take an owner treat a foreign, deleted or absent note alike,
 * as not there. The last test covers the lenient text parsers and needs no database.
 */
#include "orlix/db/repository/notes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <set>

#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/transaction.h"
#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::exec;
using testing::ManualClock;
using testing::outcome;
using testing::value;

constexpr std::string_view kAlice = "auth:issuer:alice";
constexpr std::string_view kBob = "auth:issuer:bob";
// The clock's starting time, in the same text form in which the tables store times, so stored
// values can be compared as strings.
constexpr const char* kCreated = "2026-07-19T08:00:00+00:00";

// Built anew for each test by GoogleTest, so database, ids and clock start over. Unlike a ticking
// clock, this one moves only when a test moves it, and notes added in a row share one creation
// time.
class NotesRepositoryTest : public ::testing::Test {
 protected:
  // A pending capture of `owner` made at the clock's time; returns the note id.
  std::int64_t add_note(std::string_view owner, NoteType type = NoteType::Voice) {
    NoteRecordingRepository captures(clock_);
    auto rows = captures.create_pending_capture(
        conn_, {.owner_key = std::string(owner), .file_path = "/rec/x.wav", .duration_ms = 4200,
                .file_size_bytes = 99, .note_type = type});
    // ASSERT cannot be used in a function that returns a value, so a failed capture is reported
    // and gives 0.
    EXPECT_TRUE(rows) << outcome(rows);
    return rows ? rows->note.id : 0;
  }
  void sql(const std::string& statement) { exec(conn_, statement); }
  std::string note_column(std::int64_t id, const std::string& column) {
    // The column may be any SQL expression over the note, which lets a test join several columns
    // into one text. A NULL comes back as the word NULL; inside a joined text it needs COALESCE,
    // because || with a NULL operand gives NULL.
    return value(conn_, "SELECT " + column + " FROM notes WHERE id = " + std::to_string(id));
  }

  Connection conn_ = testing::migrated_memory();
  // Must stay above notes_, which is constructed from it. Later advances reach the repository, so
  // its writes carry the new time.
  ManualClock clock_{at(kCreated)};
  NoteRepository notes_{clock_};
};

// Runs three readers over the same cases, since all of them have to agree on what an owner may
// see. An invisible note is a success without a value, not an error.
TEST_F(NotesRepositoryTest, ReadsSeeOnlyTheOwnersLiveNotes) {
  const std::int64_t alice = add_note(kAlice);
  const std::int64_t bob = add_note(kBob);
  const std::int64_t deleted = add_note(kAlice);
  const std::int64_t unowned = add_note(kAlice);
  sql("UPDATE notes SET deleted_at = '2026-07-19T09:00:00+00:00' WHERE id = " + std::to_string(deleted));
  // A note without owner belongs to nobody. The case with the empty owner key makes sure that NULL
  // is not treated as equal to an empty string.
  sql("UPDATE notes SET owner_key = NULL WHERE id = " + std::to_string(unowned));

  struct Case {
    const char* name;
    std::int64_t id;
    std::string_view owner;
    bool found;
  };
  const Case kCases[] = {
      {"own note", alice, kAlice, true},         {"other owner's note", bob, kAlice, false},
      {"other owner reads theirs", bob, kBob, true}, {"soft-deleted note", deleted, kAlice, false},
      {"note without owner", unowned, kAlice, false}, {"no such note", 4242, kAlice, false},
      {"empty owner key", unowned, "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto note = notes_.get_by_id(conn_, c.owner, c.id);
    ASSERT_TRUE(note) << outcome(note);
    EXPECT_EQ(note->has_value(), c.found);
    auto with_data = notes_.get_with_data(conn_, c.owner, c.id);
    ASSERT_TRUE(with_data) << outcome(with_data);
    EXPECT_EQ(with_data->has_value(), c.found);
    const std::int64_t ids[] = {c.id};
    // For a list, an invisible id is left out, so one asked id gives either one entry or none.
    auto listed = notes_.list_with_data_by_ids(conn_, c.owner, ids);
    ASSERT_TRUE(listed) << outcome(listed);
    EXPECT_EQ(listed->size(), c.found ? 1u : 0u);
  }
}

// Search pages hand their hits in rank order, far more than one query binds in a long page.
TEST_F(NotesRepositoryTest, ListsByIdsKeepTheGivenOrderAndLeaveOutTheAbsent) {
  std::vector<std::int64_t> notes;
  for (int i = 0; i < 1200; ++i) notes.push_back(add_note(kAlice));
  const std::int64_t bob = add_note(kBob);
  // One deleted note in the middle: its place must close up without disturbing its neighbours.
  sql("UPDATE notes SET deleted_at = created_at WHERE id = " + std::to_string(notes[700]));

  std::vector<std::int64_t> asked(notes.rbegin(), notes.rend());
  // Asking runs from the newest note to the oldest, so notes[5] would come near the end. Inserted
  // here it is asked for at position 302 and again at 1197, and must be listed at the earlier
  // place alone.
  asked.insert(asked.begin() + 300, {bob, 999'999, notes[5]});  // another owner's, none, one asked twice
  std::vector<std::int64_t> expected;  // the live notes of Alice, each where it is first asked for
  std::set<std::int64_t> seen;
  for (const std::int64_t id : asked) {
    // The excluded ids are tested before the insert, so seen holds just the listed ones. Of 1203
    // ids asked for, 1199 remain: Bob's, the unknown, the deleted and the repeated one drop out.
    if (id != bob && id != 999'999 && id != notes[700] && seen.insert(id).second) expected.push_back(id);
  }
  auto listed = notes_.list_with_data_by_ids(conn_, kAlice, asked);
  ASSERT_TRUE(listed) << outcome(listed);
  std::vector<std::int64_t> ids;
  for (const auto& note : *listed) ids.push_back(note.id);
  EXPECT_EQ(ids, expected);
  // front() needs an entry, so the test stops here if the list came back empty.
  ASSERT_FALSE(listed->empty());
  EXPECT_EQ(listed->front().audio_path, "/rec/x.wav");
  EXPECT_EQ(listed->front().duration_ms, 4200);

  // No ids means an empty list, not a failed query and not all notes.
  auto none = notes_.list_with_data_by_ids(conn_, kAlice, {});
  ASSERT_TRUE(none) << outcome(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(NotesRepositoryTest, CreateStoresTheGivenColumnsAndTheDefaults) {
  const std::int64_t capture = add_note(kAlice);
  // A note needs an existing transcription, so the new note borrows the one that the capture made.
  // It is read as text and converted back to a number.
  const std::string transcription = note_column(capture, "transcription_id");
  auto created = notes_.create(conn_, {.transcription_id = std::stoll(transcription),
                                       .title = "Call Ana",
                                       .note_type = NoteType::Keyboard,
                                       .processing_status = ProcessingStatus::Pending,
                                       .metadata = R"({"pipelineVersion":"v1"})",
                                       .owner_key = std::string(kAlice)});
  ASSERT_TRUE(created) << outcome(created);
  auto read = notes_.get_by_id(conn_, kAlice, created->id);
  ASSERT_TRUE(read && *read);
  // What create returns must equal what a later read finds, so callers can use the returned note
  // without reading it again.
  EXPECT_EQ(**read, *created);
  EXPECT_EQ(created->title, "Call Ana");
  EXPECT_EQ(created->note_type, NoteType::Keyboard);
  EXPECT_EQ(created->processing_status, ProcessingStatus::Pending);
  EXPECT_EQ(created->metadata, R"({"pipelineVersion":"v1"})");
  EXPECT_EQ(created->created_at, at(kCreated));
  EXPECT_EQ(created->updated_at, at(kCreated));
  // Members not given take their defaults: revision 0, no summary, no project and a NULL
  // embedding.
  EXPECT_EQ(created->content_revision, 0);
  EXPECT_EQ(created->summary, std::nullopt);
  EXPECT_EQ(created->project_id, std::nullopt);
  EXPECT_EQ(note_column(created->id, "embedding IS NULL"), "1");

  // No transcription has this id, so the insert must fail instead of leaving a note that points
  // nowhere.
  auto orphan = notes_.create(conn_, {.transcription_id = 999999, .title = "x", .owner_key = std::string(kAlice)});
  EXPECT_FALSE(orphan) << "the transcription must exist";
}

// Runs each update against Bob's note, a deleted note and an id that does not exist. The same
// message for all three keeps Alice from learning that Bob's note is there.
TEST_F(NotesRepositoryTest, UpdatesOfAnAbsentNoteFailAndWriteNothing) {
  const std::int64_t bob = add_note(kBob);
  const std::int64_t deleted = add_note(kAlice);
  sql("UPDATE notes SET deleted_at = '2026-07-19T09:00:00+00:00' WHERE id = " + std::to_string(deleted));
  // Moves the clock away from the creation time, so that a write which changed nothing but
  // updated_at would still show.
  clock_.advance(1h);

  using Update = std::function<std::string(std::int64_t id)>;
  // Each entry wraps one method and reduces its result to text, since the methods do not share a
  // result type. A new update method that takes an owner and an id belongs in this table.
  const std::pair<const char*, Update> kUpdates[] = {
      {"set_project", [&](auto id) { return outcome(notes_.set_project(conn_, kAlice, id, 3)); }},
      {"update_title_summary",
       [&](auto id) { return outcome(notes_.update_title_summary(conn_, kAlice, id, "T", "S")); }},
      {"update_processing_status",
       [&](auto id) {
         return outcome(notes_.update_processing_status(conn_, kAlice, id, ProcessingStatus::Failed, "x"));
       }},
      {"replace_metadata", [&](auto id) { return outcome(notes_.replace_metadata(conn_, kAlice, id, "{}")); }},
      {"update_metadata", [&](auto id) { return outcome(notes_.update_metadata(conn_, kAlice, id, "{}")); }},
      {"apply_ai_result_on",
       [&](auto id) { return outcome(notes_.apply_ai_result_on(conn_, kAlice, id, {.title = "T"})); }},
      {"soft_delete", [&](auto id) { return outcome(notes_.soft_delete(conn_, kAlice, id)); }},
      {"save_meeting", [&](auto id) { return outcome(notes_.save_meeting(conn_, kAlice, id, "T", "S", "{}")); }},
      {"set_meeting_template",
       [&](auto id) { return outcome(notes_.set_meeting_template(conn_, kAlice, id, "standup")); }},
  };
  const std::vector<std::string> before = testing::rows(conn_, "SELECT * FROM notes ORDER BY id");
  for (const auto& [name, update] : kUpdates) {
    for (std::int64_t id : {bob, deleted, std::int64_t{4242}}) {
      SCOPED_TRACE(std::string(name) + " of note " + std::to_string(id));
      EXPECT_EQ(update(id), "Not found: Note not found");
    }
  }
  // Compares whole rows with the snapshot, so a change in any column of any note is noticed, not
  // just in those an update is meant to set.
  EXPECT_EQ(testing::rows(conn_, "SELECT * FROM notes ORDER BY id"), before);
  EXPECT_EQ(value(conn_, "SELECT COUNT(*) FROM notes WHERE updated_at <> created_at"), "0");
}

// The revision counts edits of the content made through update_metadata and set_note_type;
// replace_metadata stores the same text without counting.
TEST_F(NotesRepositoryTest, ContentRevisionCountsUserMetadataEditsAndSaturates) {
  struct Case {
    const char* name;
    std::int64_t stored;
    bool counted;  // update_metadata (true) or replace_metadata (false)
    std::int64_t expect;
  };
  // The largest value an SQLite integer can hold. Adding 1 to it in SQL would turn the result into
  // a floating-point number, so the count has to stop there.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // From 4 a counted edit gives 5 and a replacement leaves 4. From one below the top an edit
  // reaches the top, and the next one stays on it.
  const Case kCases[] = {
      {"first edit", 0, true, 1},
      {"next edit", 4, true, 5},
      {"one below the top", kMax - 1, true, kMax},
      {"at the top it stays", kMax, true, kMax},
      {"replacing does not count", 4, false, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::int64_t id = add_note(kAlice);
    sql("UPDATE notes SET content_revision = " + std::to_string(c.stored) + " WHERE id = " + std::to_string(id));
    auto note = c.counted ? notes_.update_metadata(conn_, kAlice, id, R"({"speakers":["Ana"]})")
                          : notes_.replace_metadata(conn_, kAlice, id, R"({"speakers":["Ana"]})");
    ASSERT_TRUE(note) << outcome(note);
    EXPECT_EQ(note->content_revision, c.expect);
    EXPECT_EQ(note->metadata, R"({"speakers":["Ana"]})");
    // The stored value is checked as well as the returned one, and as text: a revision that had
    // become a real number would print differently.
    EXPECT_EQ(note_column(id, "content_revision"), std::to_string(c.expect));
  }
  const std::int64_t retyped = add_note(kAlice, NoteType::Meeting);
  sql("UPDATE notes SET content_revision = " + std::to_string(kMax) + " WHERE id = " + std::to_string(retyped));
  // Setting the type a note already has succeeds, and at the top the revision still does not
  // overflow.
  auto same_type = notes_.set_note_type(conn_, kAlice, retyped, NoteType::Meeting);
  ASSERT_TRUE(same_type) << outcome(same_type);
  EXPECT_EQ(same_type->content_revision, kMax);
  // A fresh note starts at revision 0, so a change of type brings it to 1. The type is stored in
  // lower case.
  auto new_type = notes_.set_note_type(conn_, kAlice, add_note(kAlice), NoteType::Workout);
  ASSERT_TRUE(new_type) << outcome(new_type);
  EXPECT_EQ(new_type->content_revision, 1);
  EXPECT_EQ(note_column(new_type->id, "note_type"), "workout");
  EXPECT_EQ(outcome(notes_.set_note_type(conn_, kBob, retyped, NoteType::Voice)), "Not found: Note not found");

  const std::int64_t cleared = add_note(kAlice);
  // Here an absent value clears the column. In update_title_summary an absent value means leave it
  // as it is, so the two must not be confused.
  auto note = notes_.update_metadata(conn_, kAlice, cleared, std::nullopt);
  ASSERT_TRUE(note);
  EXPECT_EQ(note_column(cleared, "metadata"), "NULL");
}

// A meeting's pending status may change to completed but not to processing or failed. Such a
// request is ignored without an error: the call succeeds and returns the note as it stands.
TEST_F(NotesRepositoryTest, AMeetingOnlyLeavesItsStatusToBecomeCompleted) {
  struct Case {
    const char* name;
    NoteType type;
    ProcessingStatus status;
    std::optional<std::string_view> error;
    const char* stored;  // processing_status|processing_error|updated_at afterwards
  };
  const Case kCases[] = {
      {"meeting to failed is ignored", NoteType::Meeting, ProcessingStatus::Failed, "boom",
       "pending|NULL|2026-07-19T08:00:00+00:00"},
      {"meeting to processing is ignored", NoteType::Meeting, ProcessingStatus::Processing, std::nullopt,
       "pending|NULL|2026-07-19T08:00:00+00:00"},
      {"meeting to completed is written", NoteType::Meeting, ProcessingStatus::Completed, "late warning",
       "completed|late warning|2026-07-19T08:00:05+00:00"},
      {"voice note to failed is written", NoteType::Voice, ProcessingStatus::Failed, "boom",
       "failed|boom|2026-07-19T08:00:05+00:00"},
      {"voice note to processing clears the error", NoteType::Voice, ProcessingStatus::Processing, std::nullopt,
       "processing|NULL|2026-07-19T08:00:05+00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The clock runs on through the loop, so it is put back for each case; otherwise the expected
    // times would hold for the first case alone.
    clock_.set(at(kCreated));
    const std::int64_t id = add_note(kAlice, c.type);
    // Gives the voice notes an old error, so that overwriting or clearing it can be seen. Meetings
    // keep NULL, which is what their ignored cases expect.
    sql("UPDATE notes SET processing_error = 'old' WHERE id = " + std::to_string(id) + " AND note_type <> 'meeting'");
    clock_.advance(5s);
    auto note = notes_.update_processing_status(conn_, kAlice, id, c.status, c.error);
    ASSERT_TRUE(note) << outcome(note);
    EXPECT_EQ(note_column(id, "processing_status || '|' || COALESCE(processing_error, 'NULL') || '|' || updated_at"),
              c.stored);
    // The returned note must carry the status that is really stored, also when the request was
    // ignored.
    EXPECT_EQ(enum_text(note->processing_status), note_column(id, "processing_status"));
  }
}

// For a meeting, title, type, metadata and summary stay as they were, while the embedding is
// stored, the status becomes completed and the error is cleared. Any other note takes over the
// whole result.
TEST_F(NotesRepositoryTest, AiResultKeepsAMeetingsContentButCompletesIt) {
  struct Case {
    const char* name;
    NoteType type;
    const char* stored;  // title|note_type|metadata|summary|length(embedding)|status|error|content_revision
  };
  const Case kCases[] = {
      {"meeting", NoteType::Meeting, "Pending transcription...|meeting|NULL|NULL|8|completed|NULL|2"},
      {"voice note", NoteType::Voice, "Budget review|task|{\"tasks\":1}|Plan Q3|8|completed|NULL|2"},
  };
  const NoteAiResult result{.title = "Budget review",
                            .summary = "Plan Q3",
                            .note_type = NoteType::Task,
                            .metadata = R"({"tasks":1})",
                            .embedding = Blob{{1, 2, 3, 4, 5, 6, 7, 8}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::int64_t id = add_note(kAlice, c.type);
    // Starts from a failed note with an error and a revision other than 0, so completing, clearing
    // and not counting can each be told from a default.
    sql("UPDATE notes SET processing_status = 'failed', processing_error = 'x', content_revision = 2 WHERE id = " +
        std::to_string(id));
    // The caller owns the transaction: the repository call works inside it on the same connection,
    // and the caller commits before the row is checked.
    auto tx = Transaction::begin(conn_);
    ASSERT_TRUE(tx);
    auto note = notes_.apply_ai_result_on(conn_, kAlice, id, result);
    ASSERT_TRUE(note) << outcome(note);
    ASSERT_TRUE(tx->commit());
    EXPECT_EQ(note_column(id, "title || '|' || note_type || '|' || COALESCE(metadata, 'NULL') || '|' || "
                              "COALESCE(summary, 'NULL') || '|' || length(embedding) || '|' || processing_status || "
                              "'|' || COALESCE(processing_error, 'NULL') || '|' || content_revision"),
              c.stored);
  }
}

// The method must not commit by itself. If it did, the title would survive the end of the block
// below.
TEST_F(NotesRepositoryTest, AiResultIsUndoneWithTheCallersTransaction) {
  const std::int64_t id = add_note(kAlice);
  {
    auto tx = Transaction::begin(conn_);
    ASSERT_TRUE(tx);
    auto note = notes_.apply_ai_result_on(conn_, kAlice, id, {.title = "Inside"});
    ASSERT_TRUE(note) << outcome(note);
    // The same connection sees its own uncommitted change, so the title is already new here.
    auto seen = notes_.get_by_id_in_txn(conn_, kAlice, id);
    ASSERT_TRUE(seen && *seen);
    EXPECT_EQ((*seen)->title, "Inside");
  }  // rolled back
  // Both title and status are back: the result had also completed the note, and that is undone
  // with it.
  EXPECT_EQ(note_column(id, "title || '|' || processing_status"), "Pending transcription...|pending");
}

TEST_F(NotesRepositoryTest, TargetedUpdatesChangeOnlyTheirColumns) {
  const std::int64_t id = add_note(kAlice);
  // Sets values that a too broad update would wipe out, so that clearing one column and keeping
  // another can both be seen.
  sql("UPDATE notes SET project_id = 9, summary = 'kept' WHERE id = " + std::to_string(id));
  clock_.advance(2s);

  // An absent project takes the note out of its project by storing NULL.
  auto cleared = notes_.set_project(conn_, kAlice, id, std::nullopt);
  ASSERT_TRUE(cleared) << outcome(cleared);
  EXPECT_EQ(cleared->project_id, std::nullopt);
  EXPECT_EQ(note_column(id, "COALESCE(project_id, 'NULL') || '|' || updated_at"), "NULL|2026-07-19T08:00:02+00:00");

  clock_.advance(2s);
  // With neither title nor summary given, both columns stay, yet the call still counts as an
  // update and moves updated_at from second 2 to second 4.
  auto untouched = notes_.update_title_summary(conn_, kAlice, id, std::nullopt, std::nullopt);
  ASSERT_TRUE(untouched) << outcome(untouched);
  EXPECT_EQ(note_column(id, "title || '|' || summary || '|' || owner_key || '|' || updated_at"),
            "Pending transcription...|kept|auth:issuer:alice|2026-07-19T08:00:04+00:00");

  // Each value is applied on its own: a title without a summary changes the title and keeps
  // 'kept'.
  auto titled = notes_.update_title_summary(conn_, kAlice, id, "Standup", std::nullopt);
  ASSERT_TRUE(titled);
  EXPECT_EQ(note_column(id, "title || '|' || summary"), "Standup|kept");
}

// Deleting records the time in deleted_at and leaves updated_at alone, so the last change of the
// content remains readable.
TEST_F(NotesRepositoryTest, SoftDeleteHidesTheNoteAndKeepsItsUpdateTime) {
  const std::int64_t id = add_note(kAlice);
  clock_.advance(1min);
  ASSERT_TRUE(notes_.soft_delete(conn_, kAlice, id));
  EXPECT_EQ(note_column(id, "updated_at || '|' || deleted_at"), "2026-07-19T08:00:00+00:00|2026-07-19T08:01:00+00:00");
  auto note = notes_.get_by_id(conn_, kAlice, id);
  ASSERT_TRUE(note);
  EXPECT_FALSE(note->has_value());
  // The first call has hidden the note, so a second delete finds nothing and fails like one for an
  // absent note.
  EXPECT_EQ(outcome(notes_.soft_delete(conn_, kAlice, id)), "Not found: Note not found");
}

// Reads of the plain note refuse a status or type text they do not know, while the joined reads
// fall back to Completed and Voice. Matching is by exact case, so 'Meeting' is unknown.
TEST_F(NotesRepositoryTest, UnknownStoredTextsFailStrictReadsButNotJoinedOnes) {
  const std::int64_t id = add_note(kAlice, NoteType::Meeting);
  sql("UPDATE notes SET processing_status = 'done', note_type = 'Meeting' WHERE id = " + std::to_string(id));

  // Both columns hold unknown texts and the status is the one reported, so it is decoded first.
  EXPECT_EQ(outcome(notes_.get_by_id(conn_, kAlice, id)),
            "Database error: Type Error: unexpected value for ProcessingStatus enum: done");
  // An update returns the note it changed, so it runs into the same strict decoding.
  EXPECT_EQ(outcome(notes_.set_project(conn_, kAlice, id, 1)),
            "Database error: Type Error: unexpected value for ProcessingStatus enum: done");

  auto with_data = notes_.get_with_data(conn_, kAlice, id);
  ASSERT_TRUE(with_data && *with_data) << outcome(with_data);
  EXPECT_EQ((*with_data)->processing_status, ProcessingStatus::Completed);
  EXPECT_EQ((*with_data)->note_type, NoteType::Voice);
  EXPECT_EQ((*with_data)->audio_path, "/rec/x.wav");
  EXPECT_EQ((*with_data)->duration_ms, 4200);
  // Provider and confidence come from the transcription that the capture made, which has not been
  // transcribed yet.
  EXPECT_EQ((*with_data)->provider, "pending");
  EXPECT_EQ((*with_data)->confidence, 0.0F);

  // With a valid type the error stays the same, as the status is still unknown. Below, the status
  // is repaired and the type broken, which brings the type's own error to light.
  sql("UPDATE notes SET note_type = 'workout' WHERE id = " + std::to_string(id));
  EXPECT_EQ(outcome(notes_.get_by_id(conn_, kAlice, id)),
            "Database error: Type Error: unexpected value for ProcessingStatus enum: done");
  sql("UPDATE notes SET processing_status = 'completed', note_type = 'Workout' WHERE id = " + std::to_string(id));
  EXPECT_EQ(outcome(notes_.get_by_id(conn_, kAlice, id)),
            "Database error: Type Error: unexpected value for NoteType enum: Workout");
}

// A joined read gives no value if either row behind the note is gone, while the plain read and the
// summaries, which need the note alone, still find it.
TEST_F(NotesRepositoryTest, JoinedReadsNeedTheTranscriptionAndTheRecording) {
  const std::int64_t no_transcription = add_note(kAlice);
  const std::int64_t no_recording = add_note(kAlice);
  // Only possible in a database written without foreign keys, which older rows may come from.
  sql("PRAGMA foreign_keys = OFF");
  // The transcription is looked up through the note, so the note has to exist and keep pointing at
  // the deleted row.
  sql("DELETE FROM transcriptions WHERE id = (SELECT transcription_id FROM notes WHERE id = " +
      std::to_string(no_transcription) + ")");
  // Here the transcription stays and just its recording goes, which breaks the second step of the
  // join instead of the first.
  sql("DELETE FROM recordings WHERE id = (SELECT t.recording_id FROM transcriptions t JOIN notes n "
      "ON n.transcription_id = t.id WHERE n.id = " + std::to_string(no_recording) + ")");
  sql("PRAGMA foreign_keys = ON");

  for (std::int64_t id : {no_transcription, no_recording}) {
    SCOPED_TRACE(id);
    auto note = notes_.get_by_id(conn_, kAlice, id);
    ASSERT_TRUE(note && *note);
    auto with_data = notes_.get_with_data(conn_, kAlice, id);
    ASSERT_TRUE(with_data);
    EXPECT_FALSE(with_data->has_value());
  }
  auto summaries = notes_.list_recent_summaries(conn_, kAlice, 10);
  ASSERT_TRUE(summaries) << outcome(summaries);
  EXPECT_EQ(summaries->size(), 2u);
}

// Order and paging count the owner's live notes alone. Of the four notes made here the third is
// deleted, so the list is ids[3], ids[1], ids[0].
TEST_F(NotesRepositoryTest, RecentListsAreNewestFirstAndPaged) {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 4; ++i) {
    ids.push_back(add_note(kAlice));
    // Separate creation times make newest first unambiguous.
    clock_.advance(1s);
  }
  add_note(kBob);
  sql("UPDATE notes SET deleted_at = created_at WHERE id = " + std::to_string(ids[2]));

  auto page = notes_.list_recent_with_data(conn_, kAlice, 2, 0);
  ASSERT_TRUE(page) << outcome(page);
  ASSERT_EQ(page->size(), 2u);
  EXPECT_EQ((*page)[0].id, ids[3]);
  EXPECT_EQ((*page)[1].id, ids[1]);
  // The limit is unsigned, but SQLite takes a signed 64-bit number. The largest value must still
  // mean all the rest, here the one note after the first two, and not turn into an error.
  auto rest = notes_.list_recent_with_data(conn_, kAlice, std::numeric_limits<std::uint64_t>::max(), 2);
  ASSERT_TRUE(rest) << outcome(rest);
  ASSERT_EQ(rest->size(), 1u);
  EXPECT_EQ(rest->front().id, ids[0]);

  const std::int64_t task = add_note(kAlice, NoteType::Task);
  // The type filter works before the paging, so the one task is found at offset 0 whatever else is
  // newer.
  auto tasks = notes_.list_recent_with_data(conn_, kAlice, 10, 0, NoteType::Task);
  ASSERT_TRUE(tasks) << outcome(tasks);
  ASSERT_EQ(tasks->size(), 1u);
  EXPECT_EQ(tasks->front().id, task);
  // The same limit of range for the offset: one too large for SQLite must give an empty page and
  // not wrap round to the start.
  auto past_the_end = notes_.list_recent_with_data(conn_, kAlice, 10, std::numeric_limits<std::uint64_t>::max());
  ASSERT_TRUE(past_the_end) << outcome(past_the_end);
  EXPECT_TRUE(past_the_end->empty());

  auto summaries = notes_.list_recent_summaries(conn_, kAlice, 2);
  ASSERT_TRUE(summaries) << outcome(summaries);
  ASSERT_EQ(summaries->size(), 2u);
  EXPECT_EQ((*summaries)[0].id, task);
  EXPECT_EQ((*summaries)[1].id, ids[3]);
  EXPECT_EQ((*summaries)[1].title, "Pending transcription...");
}

// Selects completed notes whose metadata names the heuristic provider, newest first and up to the
// limit.
TEST_F(NotesRepositoryTest, HeuristicExtractionsAreTheOwnersCompletedRuleResultsNewestFirst) {
  // Already an SQL literal with its own quotes, because degrade() puts the metadata into the
  // statement as it is; that also lets a case pass a bare NULL.
  const std::string heuristic = R"('{"analysisProvider":"heuristic","title":"x"}')";
  auto degrade = [&](std::int64_t id, const std::string& metadata, const char* status = "completed") {
    sql("UPDATE notes SET metadata = " + metadata + ", processing_status = '" + status + "' WHERE id = " +
        std::to_string(id));
  };
  std::vector<std::int64_t> degraded;
  // Twelve candidates for a limit of ten, so the two oldest must fall off the end.
  for (int i = 0; i < 12; ++i) {
    degraded.push_back(add_note(kAlice));
    degrade(degraded.back(), heuristic);
    clock_.advance(1s);
  }
  // Newer than all of the above, yet none is selected.
  struct Excluded {
    const char* name;
    std::string_view owner;
    std::string metadata;
    const char* status;
    bool deleted;
  };
  // Each entry fails one condition. The one with a blank after the colon is valid JSON with the
  // same meaning, yet it is not selected: the match is on the compact text as written, so metadata
  // has to be stored without blanks.
  const Excluded excluded[] = {
      {"deleted", kAlice, heuristic, "completed", true},
      {"another owner", kBob, heuristic, "completed", false},
      {"failed", kAlice, heuristic, "failed", false},
      {"pending", kAlice, heuristic, "pending", false},
      {"blank after the colon", kAlice, R"('{"analysisProvider": "heuristic"}')", "completed", false},
      {"cloud analysis", kAlice, R"('{"analysisProvider":"cloud_proxy"}')", "completed", false},
      {"no metadata", kAlice, "NULL", "completed", false},
  };
  for (const auto& e : excluded) {
    const std::int64_t id = add_note(e.owner);
    degrade(id, e.metadata, e.status);
    if (e.deleted) sql("UPDATE notes SET deleted_at = created_at WHERE id = " + std::to_string(id));
    // Keeps each of these newer than the twelve. One that slipped through would appear at the
    // front and push out an expected note.
    clock_.advance(1s);
  }

  auto found = notes_.list_heuristic_extractions(conn_, kAlice, 10);
  ASSERT_TRUE(found) << outcome(found);
  std::vector<std::int64_t> ids;
  for (const auto& note : *found) ids.push_back(note.id);
  // Reads the ids backwards from the last one made: degraded[11] down to degraded[2].
  const std::vector<std::int64_t> newest_ten(degraded.rbegin(), degraded.rbegin() + 10);
  EXPECT_EQ(ids, newest_ten);
}

// Needs neither fixture nor database. Another case, an empty text or a leading blank is not
// trimmed or folded but gives the fallback, Voice.
TEST(NoteTypeParseLossy, OnlyExactTextsNameTheirType) {
  struct Case {
    std::string_view text;
    NoteType type;
  };
  const Case kCases[] = {
      {"keyboard", NoteType::Keyboard}, {"note", NoteType::Note},     {"meeting", NoteType::Meeting},
      {"task", NoteType::Task},         {"workout", NoteType::Workout}, {"voice", NoteType::Voice},
      {"Meeting", NoteType::Voice},     {"", NoteType::Voice},        {" note", NoteType::Voice},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(note_type_parse_lossy(c.text), c.type);
  }
  EXPECT_EQ(processing_status_parse_lossy("pending"), ProcessingStatus::Pending);
  EXPECT_EQ(processing_status_parse_lossy("processing"), ProcessingStatus::Processing);
  EXPECT_EQ(processing_status_parse_lossy("failed"), ProcessingStatus::Failed);
  // The fallback for a status is Completed, so even "Failed" with a capital reads as completed.
  // Texts must be stored exactly as the enum spells them.
  EXPECT_EQ(processing_status_parse_lossy("Failed"), ProcessingStatus::Completed);
}

}  // namespace
}  // namespace orlix::db
