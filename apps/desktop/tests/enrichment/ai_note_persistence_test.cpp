// Storing an AI pass on a note: persist_ai_note_and_fitness_update on the application's migrated database with
// the real workout persistence, and the single-note embedding that follows a store without a vector.
#include "enrichment/ai_note_persistence.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>
#include <string>

#include "ask/ask_models.h"
#include "ask/note_embeddings.h"
#include "support/fitness_app_test.h"
#include "orlix/ai/testing/fake_model_runner.h"
#include "orlix/core/testing/log_capture.h"

namespace orlix::enrichment {
namespace {

// Notes 1, 2, 3 and 5 belong to this key and update_of asks for it; note 4 sits under
// "acct-other", so an update for note 4 can miss on the owner alone.
constexpr const char* kOwner = "local:default";

// A test takes a filled update from update_of, changes the fields it is about, stores it through
// persist and compares the row as the single string note_row builds.
class AiNotePersistenceTest : public orlix::testing::FitnessAppTest {
 protected:
  // The notes share transcription 1 and start at revision 3, which is what update_of expects. They
  // differ in type, owner, metadata and deletion, so a test picks its situation by note id. Note 5
  // is marked deleted by its own UPDATE and the row stays in the table.
  void SetUp() override {
    exec(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);
      INSERT INTO transcriptions (id, recording_id, text, provider, confidence, owner_key)
        VALUES (1, 1, 'squats today', 'local', 1, 'local:default');
      INSERT INTO notes (id, transcription_id, title, summary, owner_key, note_type, metadata, content_revision) VALUES
        (1, 1, 'Voice note', 'old', 'local:default', 'voice', '{"a":1}', 3),
        (2, 1, 'Standup', 'kept', 'local:default', 'meeting', '{"meeting":true}', 3),
        (3, 1, 'Typed', 'old', 'local:default', 'note', NULL, 3),
        (4, 1, 'Theirs', 'old', 'acct-other', 'voice', NULL, 3),
        (5, 1, 'Gone', 'old', 'local:default', 'voice', NULL, 3);
      UPDATE notes SET deleted_at = '2024-01-01T00:00:00+00:00' WHERE id = 5;
    )sql");
  }

  // The values differ from the seeded title, summary and metadata, so a column that gets written
  // shows up in note_row. For note 1 the metadata goes from {"a":1} to {"b":2}, which also shows
  // that the object is replaced and not merged.
  enrichment::AiNoteUpdate update_of(std::int64_t note_id) {
    return enrichment::AiNoteUpdate{.owner_key = kOwner,
                        .starting_type = db::NoteType::Voice,
                        .user_id = 1,
                        .note_id = note_id,
                        .expected_content_revision = 3,
                        .title = "Leg day",
                        .summary = "Squats",
                        .embedding = db::Blob{{1, 2, 3, 4}},
                        .metadata = R"({"b":2})",
                        .detected_type = db::NoteType::Workout};
  }
  // "skipped", "applied", "applied+fitness" or the failure text; the embedding starts are counted.
  std::string persist(const enrichment::AiNoteUpdate& update) {
    // The callback only notes the request and computes nothing, so an empty started_ afterwards
    // means that no embedding was asked for.
    auto stored = enrichment::persist_ai_note_and_fitness_update(conn(), update, [this](const std::string& owner, std::int64_t id) {
      started_.push_back(owner + "#" + std::to_string(id));
    });
    // Returning the failure text in place of an outcome makes a failed comparison print the
    // reason.
    if (!stored) return stored.error().text();
    switch (*stored) {
      case AiNoteOutcome::Skipped: return "skipped";
      case AiNoteOutcome::Applied: return "applied";
      case AiNoteOutcome::AppliedWithFitnessChange: return "applied+fitness";
    }
    return "?";
  }
  // In SQL, joining text with NULL gives NULL, so nullable columns go through COALESCE to keep the
  // whole string. hex() of an empty blob is an empty string, which keeps "||" (no bytes) apart
  // from "|NULL|" (no value).
  std::string note_row(std::int64_t id) {
    return text("SELECT title || '|' || COALESCE(summary, 'NULL') || '|' || note_type || '|' || "
                "COALESCE(metadata, 'NULL') || '|' || COALESCE(hex(embedding), 'NULL') || '|' || processing_status || "
                "'|' || content_revision FROM notes WHERE id = " + std::to_string(id));
  }

  // One "owner#id" entry per requested embedding, in call order.
  std::vector<std::string> started_;
};

TEST_F(AiNotePersistenceTest, ANoteChangedGoneOrOfAnotherOwnerIsLeftUntouched) {
  // Each case breaks one condition: note 1 is live and owned but expects revision 2 against the
  // stored 3, while notes 5 and 4 match revision 3 and miss on deletion and on owner.
  const struct {
    const char* name;
    std::int64_t note_id;
    std::int64_t expected_revision;
  } cases[] = {{"revision raised meanwhile", 1, 2}, {"deleted", 5, 3}, {"another owner's", 4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::testing::LogCapture logs;
    // The snapshot spans the whole table, so a write that lands on another note than the target is
    // caught too.
    const auto rows_before = text("SELECT group_concat(title || summary || updated_at || processing_status) FROM notes");
    enrichment::AiNoteUpdate update = update_of(c.note_id);
    update.expected_content_revision = c.expected_revision;
    // A savable workout is attached on purpose: without it, the check for zero sessions after the
    // loop would pass even if a skipped update still reached the fitness tables.
    ai::WorkoutData workout{.exercises = {{.name = "Back Squat", .sets = 2, .reps = 5}}};
    update.workout = &workout;
    EXPECT_EQ(persist(update), "skipped");
    EXPECT_TRUE(logs.has("Skipped delayed AI result because note content changed note_id=" +
                         std::to_string(c.note_id) + " expected_content_revision=" +
                         std::to_string(c.expected_revision)));
    EXPECT_EQ(text("SELECT group_concat(title || summary || updated_at || processing_status) FROM notes"),
              rows_before);
  }
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sessions"), "0");
  EXPECT_TRUE(started_.empty());
}

TEST_F(AiNotePersistenceTest, StartingTypeDecidesWhatTheNoteTakes) {
  // The last part of each expected row stays 3: storing an AI result does not raise the content
  // revision. That is why note 2 can be updated again below with the same expected revision.
  const struct {
    const char* name;
    std::int64_t note_id;
    db::NoteType starting;
    const char* row;  // title|summary|type|metadata|embedding|status|revision
  } cases[] = {
      {"voice takes the detected type", 1, db::NoteType::Voice, "Leg day|Squats|workout|{\"b\":2}|01020304|completed|3"},
      {"a stored meeting keeps title, summary, type and metadata", 2, db::NoteType::Voice,
       "Standup|kept|meeting|{\"meeting\":true}|01020304|completed|3"},
      {"note keeps its type", 3, db::NoteType::Note, "Leg day|Squats|note|{\"b\":2}|01020304|completed|3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    enrichment::AiNoteUpdate update = update_of(c.note_id);
    // The starting type is what the note was when the pass began, and the stored type may differ
    // by now. Note 2 is a meeting in the table while the update says Voice; the stored type wins
    // and only the vector and status are taken.
    update.starting_type = c.starting;
    EXPECT_EQ(persist(update), "applied");
    EXPECT_EQ(note_row(c.note_id), c.row);
  }
  EXPECT_TRUE(started_.empty()) << "every call carried a vector";

  // Started as a meeting: the given parts are written one by one, the type stays.
  enrichment::AiNoteUpdate meeting = update_of(2);
  // With both the starting and the stored type Meeting, title and metadata are now replaced, while
  // the detected Workout type is still ignored.
  meeting.starting_type = db::NoteType::Meeting;
  // An absent summary means "leave it": the row keeps "kept" and is not set to NULL.
  meeting.summary.reset();
  EXPECT_EQ(persist(meeting), "applied");
  EXPECT_EQ(note_row(2), "Leg day|kept|meeting|{\"b\":2}|01020304|completed|3");
}

TEST_F(AiNotePersistenceTest, WithoutAVectorEmptyBytesAreStoredThenTheNoteIsEmbeddedInTheBackground) {
  ::setenv("ORLIX_EMBEDDING_CACHE_DIR", (app.dir.path() / "models").c_str(), 1);
  auto runner = std::make_shared<ai::testing::FakeModelRunner>();
  auto models = std::make_shared<ask::AskModels>(runner);
  // Declared outside the callback because the future must outlive it: the test waits on it after
  // the store has returned.
  std::future<void> embedded;
  // The row is read before the worker starts, so this pins the order: title, status and empty
  // bytes must already be stored when the embedding is requested.
  const enrichment::StartNoteEmbedding start = [&](const std::string& owner, std::int64_t id) {
    EXPECT_EQ(note_row(1), "Leg day|Squats|workout|{\"b\":2}||completed|3") << "empty bytes, committed";
    // The worker copies the model handle, owner and id, since the callback's reference parameters
    // need not live as long as the thread. std::launch::async makes it a real second thread
    // instead of a deferred call.
    embedded = std::async(std::launch::async, [this, models, owner, id] {
      ask::ensure_single_note_embedding(*app.handle.state->db(), *models, owner, id);
    });
  };
  enrichment::AiNoteUpdate update = update_of(1);
  // An engaged but empty blob stands for "no vector"; the updates of the other tests carry four
  // bytes and start nothing.
  update.embedding = db::Blob{};
  auto stored = enrichment::persist_ai_note_and_fitness_update(conn(), update, start);
  ASSERT_TRUE(stored) << stored.error().text();
  // The future is valid only if the callback ran, and calling get() on an invalid one is
  // undefined, hence the ASSERT.
  ASSERT_TRUE(embedded.valid());
  // Waits for the worker; the length below and the removal of the environment variable both depend
  // on it being finished.
  embedded.get();
  EXPECT_EQ(text("SELECT length(embedding) FROM notes WHERE id = 1"), "1536");
  ::unsetenv("ORLIX_EMBEDDING_CACHE_DIR");
}

TEST_F(AiNotePersistenceTest, AWorkoutThatCannotBeSavedRollsBackTheNote) {
  const std::string before = note_row(1);
  enrichment::AiNoteUpdate update = update_of(1);
  // A name made of blanks does not count as an exercise, so the list is not empty and still has
  // nothing to save.
  ai::WorkoutData nothing{.exercises = {{.name = "   "}}};
  update.workout = &nothing;
  auto stored = enrichment::persist_ai_note_and_fitness_update(conn(), update, {});
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind(), EnrichmentFailureKind::Store);
  EXPECT_EQ(stored.error().text(), "Workout contains no valid exercises");
  // The update also carried a new title, summary and type, so an unchanged row shows that note and
  // workout are stored together or not at all.
  EXPECT_EQ(note_row(1), before);
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sessions"), "0");
}

TEST_F(AiNotePersistenceTest, AFailedFitnessStepNamesItselfBeforeTheDatabasesTextAndRollsBackTheNote) {
  ai::WorkoutData workout{.exercises = {{.name = "Back Squat", .sets = 2, .reps = 5, .weight_kg = 100.0F}},
                          .workout_date = "2025-03-07"};
  // Two notes get the same exercise so that a session with its sets remains once note 1's is
  // removed. The second trigger needs such a set, as it fires on an update of is_pr.
  for (const std::int64_t note_id : {1, 3}) {
    enrichment::AiNoteUpdate with_workout = update_of(note_id);
    with_workout.workout = &workout;
    ASSERT_EQ(persist(with_workout), "applied+fitness");
  }
  const struct {
    const char* name;
    const char* trigger;
    const char* text;
  } cases[] = {
      {"the note's sessions stay", "BEFORE DELETE ON workout_sessions BEGIN SELECT RAISE(ABORT, 'sessions held'); END",
       "Failed to remove workout history: Database error: Execution Error: sessions held (code 1811)"},
      {"the other sessions' records stay",
       "BEFORE UPDATE OF is_pr ON workout_sets BEGIN SELECT RAISE(ABORT, 'records held'); END",
       "Failed to recalculate personal records: Database error: Execution Error: records held (code 1811)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec(std::string("CREATE TRIGGER refuse ") + c.trigger);
    // Taken after the first store, so it holds "Leg day" and not the seeded title.
    const std::string before = note_row(1);
    enrichment::AiNoteUpdate removal = update_of(1);
    // update_of(1) would write the values the note already has; the new title makes a write that
    // was not rolled back visible.
    removal.title = "Rest day";
    removal.remove_workout = true;
    auto stored = enrichment::persist_ai_note_and_fitness_update(conn(), removal, {});
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().kind(), EnrichmentFailureKind::Store);
    EXPECT_EQ(stored.error().text(), c.text);
    EXPECT_EQ(note_row(1), before);
    // The second trigger does not refuse the delete itself, so there the count of 1 also covers a
    // session removed before the recalculation failed.
    EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sessions WHERE note_id = 1"), "1");
    // The cases reuse the trigger's name, and a trigger left in place would refuse the next case's
    // step as well.
    exec("DROP TRIGGER refuse");
  }
}

TEST_F(AiNotePersistenceTest, AWorkoutIsSavedAndTheRemoveFlagDeletesIt) {
  enrichment::AiNoteUpdate update = update_of(1);
  ai::WorkoutData workout{.exercises = {{.name = "Back Squat", .sets = 2, .reps = 5, .weight_kg = 100.0F}},
                          .workout_date = "2025-03-07"};
  update.workout = &workout;
  update.workout_session_name = "Leg day";
  EXPECT_EQ(persist(update), "applied+fitness");
  EXPECT_EQ(text("SELECT name || '|' || workout_date FROM workout_sessions WHERE note_id = 1"), "Leg day|2025-03-07");
  // One exercise with two sets becomes two rows, one per set.
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "2");
  EXPECT_NE(text("SELECT COUNT(*) FROM personal_records"), "0");

  // Starts from a fresh update without a workout, so the removal is the only fitness change asked
  // for.
  enrichment::AiNoteUpdate removal = update_of(1);
  removal.remove_workout = true;
  EXPECT_EQ(persist(removal), "applied+fitness");
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sessions"), "0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "0");
  // Note 1 had the only session, so no record may survive it; a leftover would point to a lift
  // that is no longer stored.
  EXPECT_EQ(text("SELECT COUNT(*) FROM personal_records"), "0");
}

}  // namespace
}  // namespace orlix::enrichment
