// Note responses: the record the window receives for a note, and the three lookups that add tags, action-item
// counts and recording counts for a page of notes, on a migrated database.
#include "notes/note_response.h"

#include <gtest/gtest.h>

#include "notes/note_lookups.h"
#include "orlix/db/bound_query.h"
#include "support/test_app.h"

namespace orlix::notes::types {
namespace {

// Seeds three situations for one page of ids: note 1 exists with nothing to count for user 7, note
// 2 has tags, tasks and recordings, and id 3 has no note at all.
class NoteLookupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_);
    auto conn = db_->acquire();
    ASSERT_TRUE(conn);
    // note_recordings is emptied before its two rows go in, so the counts depend on those rows
    // alone. The tasks include rows that must not count: a deleted one, two of user 8 and one
    // without a note.
    ASSERT_TRUE((*conn)->execute_script(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (2, '/b.wav', 1000, 32000);
      INSERT INTO transcriptions (id, recording_id, text, provider, confidence) VALUES (1, 1, 'hi', 'local', 1);
      INSERT INTO transcriptions (id, recording_id, text, provider, confidence) VALUES (2, 2, 'yo', 'local', 1);
      INSERT INTO notes (id, transcription_id, title, owner_key) VALUES (1, 1, 'Plain', 'local:default');
      INSERT INTO notes (id, transcription_id, title, owner_key) VALUES (2, 2, 'Busy', 'local:default');
      DELETE FROM note_recordings;
      INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at)
        VALUES (2, 1, 1, '2025-01-01T00:00:00Z'), (2, 2, 2, '2025-01-01T00:00:00Z');
      INSERT INTO tags (id, name) VALUES (10, 'work'), (11, 'gym');
      INSERT INTO note_tags (note_id, tag_id) VALUES (2, 11), (2, 10);
      INSERT INTO tasks (note_id, user_id, title) VALUES (2, 7, 'open'), (2, 7, 'second');
      INSERT INTO tasks (note_id, user_id, title, status) VALUES (2, 7, 'finished', 'completed');
      INSERT INTO tasks (note_id, user_id, title, deleted_at) VALUES (2, 7, 'gone', '2025-01-01T00:00:00Z');
      INSERT INTO tasks (note_id, user_id, title) VALUES (2, 8, 'someone else'), (1, 8, 'someone else');
      INSERT INTO tasks (note_id, user_id, title) VALUES (NULL, 7, 'loose');
    )sql"));
  }

  // Members are destroyed in reverse order, so the fixture lets go of the pool before the folder
  // holding its database file is removed. Keep dir_ declared first, since db_ also needs its path.
  orlix::testing::TempDir dir_;
  std::shared_ptr<db::ConnectionPool> db_ = orlix::testing::open_migrated_database(dir_.path() / "orlix.db");
  const std::vector<std::int64_t> ids_ = {1, 2, 3};
};

// Each lookup returns a map holding only the notes it found something for. Notes 1 and 3 are
// therefore missing rather than present with zero, and the caller supplies the default.
TEST_F(NoteLookupsTest, CountOnlyWhatBelongsToTheNote) {
  auto tags = notes::types::fetch_note_tags(*db_, ids_);
  ASSERT_TRUE(tags) << tags.error().to_string();
  EXPECT_EQ(tags->size(), 1u);
  auto busy_tags = tags->at(2);
  // The lookup is not held to an order of tags, so they are sorted before the comparison.
  std::sort(busy_tags.begin(), busy_tags.end());
  EXPECT_EQ(busy_tags, (std::vector<std::string>{"gym", "work"}));

  // Note 1 has just a task of user 8, so for user 7 it gets no entry.
  auto tasks = notes::types::fetch_action_item_counts(*db_, ids_, 7);
  ASSERT_TRUE(tasks) << tasks.error().to_string();
  EXPECT_EQ(*tasks, (std::map<std::int64_t, std::int32_t>{{2, 3}}));  // open, second and completed; not deleted

  // Note 2 has two link rows. Note 1 has a transcription with a recording but no link row, and so
  // it is missing: the links are counted, not the transcription.
  auto recordings = notes::types::fetch_note_recording_counts(*db_, ids_);
  ASSERT_TRUE(recordings) << recordings.error().to_string();
  EXPECT_EQ(*recordings, (std::map<std::int64_t, std::int64_t>{{2, 2}}));
}

// A page without notes is a normal input: each lookup must succeed with an empty map and not
// report an error.
TEST_F(NoteLookupsTest, NoIdsAskNothing) {
  EXPECT_TRUE(notes::types::fetch_note_tags(*db_, {})->empty());
  EXPECT_TRUE(notes::types::fetch_action_item_counts(*db_, {}, 7)->empty());
  EXPECT_TRUE(notes::types::fetch_note_recording_counts(*db_, {})->empty());
}

TEST_F(NoteLookupsTest, ADatabaseFailureIsItsDisplayText) {
  {
    // The inner scope gives the connection back to the pool before the lookup asks for one.
    auto conn = db_->acquire();
    ASSERT_TRUE((*conn)->execute_script("DROP TABLE note_recordings;"));
  }
  auto recordings = notes::types::fetch_note_recording_counts(*db_, ids_);
  ASSERT_FALSE(recordings);
  const std::string text = recordings.error().to_string();
  // The message has to name the missing table, so the database's own text must survive on its way
  // through the lookup.
  EXPECT_NE(text.find("note_recordings"), std::string::npos) << text;
}

// Base row for the JSON tests, with optional fields empty so that nulls show in the output. Tests
// change single fields on their own copy. Designated initialisers must stay in the order in which
// the struct declares its members.
db::NoteWithData note_row() {
  return db::NoteWithData{.id = 42,
                          .title = "Standup",
                          .summary = std::nullopt,
                          .processing_status = db::ProcessingStatus::Pending,
                          .processing_error = std::nullopt,
                          .note_type = db::NoteType::Meeting,
                          .metadata = R"({"attendees":["Ada"]})",
                          .project_id = std::nullopt,
                          .owner_key = "local:default",
                          .content_revision = 3,
                          .created_at = *time::parse_rfc3339("2025-01-02T03:04:05Z"),
                          .transcription_text = "We met.",
                          .language = "en",
                          .provider = "local",
                          .confidence = 0.5f,
                          .audio_path = "/rec/a.wav",
                          .duration_ms = -5};
}

// A note absent from the lookups gets [], 0 and 1, as the callers fill them.
TEST(NoteResponseJson, MatchesTheGoldenText) {
  const auto response = notes::types::note_with_data_to_response(note_row(), {}, 0, 1, "/rec");
  // Key order and spacing are part of the comparison. The metadata is JSON kept as text, so it
  // goes out as an escaped string and not as a nested object. A time with no fraction prints none,
  // "Z" becomes "+00:00", and the negative duration passes through unclamped. Owner key, content
  // revision, language and confidence are not sent.
  EXPECT_EQ(notes::types::note_response_to_json(response),
            R"({"id":42,"title":"Standup","summary":null,"transcriptionText":"We met.","tags":[],)"
            R"("createdAt":"2025-01-02T03:04:05+00:00","durationMs":-5,"provider":"local","audioPath":"/rec/a.wav",)"
            R"("actionItemCount":0,"recordingCount":1,"noteType":"meeting","metadata":"{\"attendees\":[\"Ada\"]}",)"
            R"("projectId":null,"processingStatus":"pending","processingError":null})");
}

TEST(NoteResponseJson, CarriesMillisecondsAndCounts) {
  auto row = note_row();
  // A fraction appears only when there is one: 05 seconds plus 250 ms prints as "05.250".
  row.created_at += std::chrono::milliseconds(250);
  row.summary = "Short";
  row.project_id = 9;
  row.processing_error = "boom";
  // Tags are passed on as given, so the repeated "a" stays; removing duplicates is not this
  // function's work.
  const auto json = notes::types::note_response_to_json(notes::types::note_with_data_to_response(std::move(row), {"a", "a"}, 3, 2, "/rec"));
  EXPECT_NE(json.find(R"("createdAt":"2025-01-02T03:04:05.250+00:00")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("summary":"Short")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("tags":["a","a"])"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("actionItemCount":3,"recordingCount":2)"), std::string::npos) << json;
  // The error text is reported as stored, even though the row's status is still pending.
  EXPECT_NE(json.find(R"("projectId":9,"processingStatus":"pending","processingError":"boom")"), std::string::npos)
      << json;
}

TEST(TranscriptResponseJson, MatchesTheGoldenText) {
  // JSON has no NaN, so a NaN confidence must come out as null. The segment's 0.5 is exact in
  // binary, so it prints without rounding digits.
  const TranscriptResponse transcript{.text = "Hi.",
                                      .language = "en",
                                      .confidence = std::nanf(""),
                                      .duration_ms = 1200,
                                      .segments = {{0, 1200, "Hi.", std::nullopt, 0.5f}},
                                      .provider = "local"};
  EXPECT_EQ(notes::types::transcript_response_to_json(transcript),
            R"({"text":"Hi.","language":"en","confidence":null,"durationMs":1200,)"
            R"("segments":[{"startMs":0,"endMs":1200,"text":"Hi.","speaker":null,"confidence":0.5}],"provider":"local"})");
}

}  // namespace
}  // namespace orlix::notes::types
