// Saving a note's workout: persist_note_workout on the application's database, and save_note_workout through
// the dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "workouts/note_workout.h"
#include "orlix/core/local_time.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/repository/exercise_repo.h"
#include "orlix/json/convert.h"
#include "support/test_app.h"

namespace orlix::commands {
namespace {

using orlix::testing::TestApp;

// The same key as the owner of notes 1 and 3 in SetUp, so what persist() stores belongs to the
// account that owns those notes.
constexpr std::string_view kOwner = "local:default";

class NoteWorkoutTest : public ::testing::Test {
 protected:
  // Inserts parents before children: recording, transcription, then notes. Note 1 is usable, note
  // 2 has another owner and note 3 is marked deleted. Note 1 starts with metadata of its own, to
  // show later that a save keeps members it does not know. The catalogue is seeded so that names
  // such as Squat resolve to shared exercises.
  void SetUp() override {
    exec(R"sql(
      INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes) VALUES (1, '/a.wav', 1000, 32000);
      INSERT INTO transcriptions (id, recording_id, text, provider, confidence) VALUES (1, 1, 'hi', 'local', 1);
      INSERT INTO notes (id, transcription_id, title, owner_key, metadata) VALUES
        (1, 1, 'Leg day', 'local:default', '{"keep":{"b":1,"a":2}}'),
        (2, 1, 'Theirs', 'acct-other', NULL),
        (3, 1, 'Gone', 'local:default', NULL);
      UPDATE notes SET deleted_at = '2024-01-01T00:00:00+00:00' WHERE id = 3;
    )sql");
    auto seeded = fitness::exercise_repo::ensure_catalog_seeded(conn(), fitness::catalog_exercises());
    ASSERT_TRUE(seeded.has_value());
  }

  // The helpers share one leased connection for the whole test, and persist() opens its
  // transaction on it as well.
  db::Connection& conn() { return *lease_; }
  void exec(std::string_view sql) {
    auto done = conn().execute_script(sql);
    ASSERT_TRUE(done.has_value()) << done.error().to_string();
  }
  // Reads the first column of the first row. "?" means that the query failed or gave no row, which
  // keeps that apart from a stored NULL. Queries should yield an integer, text or NULL there, so
  // numbers of other kinds are best turned into text in the SQL.
  std::string text(std::string_view sql) {
    auto row = db::query_first_row(conn(), sql, {});
    if (!row || !*row) return "?";
    const auto& v = (**row).values().at(0);
    if (v.is_null()) return "NULL";
    return v.storage_class() == db::StorageClass::Integer ? std::to_string(v.as_integer()) : v.as_text();
  }

  // persist_note_workout in its own committed transaction; "ok" or the failure text.
  std::string persist(std::string_view workout_json, std::optional<std::string> name = std::nullopt,
                      bool keep_exercises = true, std::int64_t note_id = 1) {
    auto workout = json::from_text<ai::WorkoutData>(workout_json);
    if (!workout) return "bad workout: " + workout.error().to_string();
    // A refusal returns before the commit, so the transaction ends without one. `last_` is
    // assigned only after success and otherwise keeps the result of the previous save.
    auto tx = db::Transaction::begin(conn());
    if (!tx) return tx.error().to_string();
    auto saved = workouts::persist_note_workout(conn(), kOwner, *workout, 1, note_id, name, keep_exercises);
    if (!saved) return saved.error().text();
    last_ = *saved;
    return tx->commit() ? "ok" : "commit failed";
  }

  // "set_number/block_index/round/sequence exercise-name" of the note's sets in insertion order.
  std::string sets() {
    // There is no filter on a note or session: the query reads every set in the table. A dash
    // marks a NULL column, as on sets that come from the plain exercise list and have no block.
    return text(
        "SELECT group_concat(line, ' ') FROM (SELECT s.set_number || '/' || COALESCE(s.block_index, '-') || '/' ||"
        " COALESCE(s.round_number, '-') || '/' || COALESCE(s.sequence_number, '-') || ' ' || e.name AS line"
        " FROM workout_sets s JOIN exercises e ON e.id = s.exercise_id ORDER BY s.id)");
  }

  TestApp app;
  // Must stay below `app`: members are built in order of declaration and destroyed in reverse, so
  // the lease is taken from a live pool and given back before the application goes away.
  db::ConnectionPool::Lease lease_ = std::move(app.handle.state->db()->acquire()).value();
  workouts::PersistedWorkout last_;
};

// Skipped entries still use up their number. The empty block is number 1, so Circuit A is stored
// as block 2; the blank item is sequence 2, so Zzyx row is stored as 3. Two plain sets and two
// items over two rounds make six.
TEST_F(NoteWorkoutTest, ExpandsExercisesThenBlocksRoundAfterRound) {
  EXPECT_EQ(persist(R"({"exercises":[{"name":"Zzyx lift","sets":2}],"blocks":[
      {"label":"Empty","rounds":3,"items":[]},
      {"label":"Circuit A","rounds":2,"items":[{"exercise":"Zzyx hop"},{"exercise":"  "},{"exercise":"Zzyx row"}]}]})"),
            "ok");
  EXPECT_EQ(sets(), "1/-/-/- Zzyx lift 2/-/-/- Zzyx lift 1/2/1/1 Zzyx hop 1/2/1/3 Zzyx row 2/2/2/1 Zzyx hop 2/2/2/3 Zzyx row");
  EXPECT_EQ(last_.sets_created, 6U);
  EXPECT_EQ(text("SELECT group_concat(DISTINCT block_label) FROM workout_sets"), "Circuit A");
}

TEST_F(NoteWorkoutTest, CallersMayLeaveOutExercisesWhenBlocksAreGiven) {
  // With keep_exercises false, Zzyx lift is left out and only the block counts. A block with 0
  // rounds is still stored once.
  EXPECT_EQ(persist(R"({"exercises":[{"name":"Zzyx lift"}],"blocks":[{"rounds":0,"items":[{"exercise":"Zzyx hop"}]}]})",
                    std::nullopt, false),
            "ok");
  EXPECT_EQ(sets(), "1/1/1/1 Zzyx hop");
  // The only item has a blank name, so nothing is left to store. The exercise list is not used as
  // a fallback, even though it holds a valid name.
  EXPECT_EQ(persist(R"({"exercises":[{"name":"Zzyx lift"}],"blocks":[{"rounds":2,"items":[{"exercise":" "}]}]})",
                    std::nullopt, false),
            "Workout contains no valid exercises");
}

TEST_F(NoteWorkoutTest, CapsCopiesAndRefusesTooManySetsBeforeWriting) {
  // Oversized counts are cut down, not refused: 80 sets become 50 and 4000000000 rounds become 20,
  // together 70. That round count is too large for a signed 32-bit integer, so the cap has to be
  // applied before any narrowing.
  EXPECT_EQ(persist(R"({"exercises":[{"name":"Zzyx lift","sets":80}],"blocks":[{"rounds":4000000000,"items":[{"exercise":"Zzyx hop"}]}]})"),
            "ok");
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "70");  // 50 copies, 20 rounds

  // Twenty exercises of 50 sets come to exactly 1000, which is accepted. The extra Zzyx hop below
  // makes 1001, which is refused.
  std::string thousand = R"({"exercises":[)";
  for (int i = 0; i < 20; ++i) thousand += std::string(i ? "," : "") + R"({"name":"Zzyx lift","sets":50})";
  EXPECT_EQ(persist(thousand + "]}"), "ok");
  EXPECT_EQ(last_.sets_created, 1000U);
  // Saving replaces the note's earlier session, as the count of 1000 rather than 1070 shows. The
  // ids are kept to check that a refused save leaves the existing session standing.
  const std::string sessions_before = text("SELECT group_concat(id) FROM workout_sessions");
  EXPECT_EQ(persist(thousand + R"(,{"name":"Zzyx hop"}]})"), "Workout expands to too many sets");
  EXPECT_EQ(text("SELECT group_concat(id) FROM workout_sessions"), sessions_before);
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "1000");
}

// Two spellings of Squat share one exercise row. Zzyx Press exists only under another account, so
// it is not reused: the caller gets a custom row of its own with the same name. That makes two
// distinct exercises for three sets.
TEST_F(NoteWorkoutTest, ResolvesEachNameOnceWithinTheAccount) {
  exec("INSERT INTO exercises (name, category, is_custom, user_id, owner_key, created_at)"
       " VALUES ('Zzyx Press', 'shoulders', 1, 1, 'acct-other', '2024-01-01T00:00:00+00:00')");
  EXPECT_EQ(persist(R"({"exercises":[{"name":"Squat"},{"name":"squat"},{"name":"Zzyx Press"}]})"), "ok");
  EXPECT_EQ(text("SELECT COUNT(DISTINCT exercise_id) FROM workout_sets"), "2");
  EXPECT_EQ(text("SELECT group_concat(owner_key) FROM exercises WHERE name = 'Zzyx Press' ORDER BY id"),
            "acct-other,local:default");
  // The two columns are joined without a separator, so "11" means is_custom = 1 and user_id = 1.
  EXPECT_EQ(text("SELECT is_custom || user_id FROM exercises WHERE name = 'Zzyx Press' AND owner_key = 'local:default'"),
            "11");
}

TEST_F(NoteWorkoutTest, CreatesAMissingCatalogueRowAsAShared) {
  // Points at the catalogue entry, not at a database row, so its id, name and category can still
  // be read after the DELETE.
  const auto* bench = fitness::catalog::reconcile_exercise_name("Bench Press");
  ASSERT_NE(bench, nullptr);
  exec("DELETE FROM exercises WHERE catalog_id = '" + bench->id + "'");
  EXPECT_EQ(persist(R"({"exercises":[{"name":"bench press"}]})"), "ok");
  // A shared row has neither user nor owner and is not custom. The name must be the catalogue's
  // spelling, although the save below asks for it in lower case.
  const std::string shared = "SELECT COUNT(*) FROM exercises WHERE catalog_id = '" + bench->id +
                             "' AND user_id IS NULL AND owner_key IS NULL AND is_custom = 0 AND name = '" +
                             bench->name + "' AND category = '" + std::string(db::enum_text(bench->category)) + "'";
  EXPECT_EQ(text(shared), "1");
  EXPECT_EQ(persist(R"({"exercises":[{"name":"Bench Press"}]})"), "ok");
  // Still one row: the second save finds the one created by the first instead of adding another.
  EXPECT_EQ(text(shared), "1");
}

TEST_F(NoteWorkoutTest, SportFromTheNameElseFromTheCategories) {
  struct Case {
    std::optional<std::string> name;
    std::string_view exercises;
    std::string_view sport;
  };
  // A telling session name wins over the exercises: Hyrox simulation gives hyrox although its only
  // exercise is a squat. Without one the mix decides, so a snatch stays weightlifting next to a
  // bench but turns mixed next to a run. A blank name counts as none.
  const Case cases[] = {
      {"Hyrox simulation", R"([{"name":"Zzyx squat"}])", "hyrox"},
      {std::nullopt, R"([{"name":"Zzyx run"},{"name":"Zzyx swim"}])", "triathlon"},
      {std::nullopt, R"([{"name":"Zzyx run"},{"name":"Zzyx squat"}])", "mixed"},
      {std::nullopt, R"([{"name":"Zzyx rowing machine"}])", "mixed"},
      {std::nullopt, R"([{"name":"Zzyx snatch"},{"name":"Zzyx bench"}])", "weightlifting"},
      {std::nullopt, R"([{"name":"Zzyx snatch"},{"name":"Zzyx run"}])", "mixed"},
      {"   ", R"([{"name":"Zzyx squat"}])", "strength"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.exercises));
    ASSERT_EQ(persist(R"({"exercises":)" + std::string(c.exercises) + "}", c.name), "ok");
    EXPECT_EQ(text("SELECT sport_type FROM workout_sessions"), c.sport);  // one session: each save replaces it
  }
  // The last case passed a name of three spaces, which is stored as NULL rather than as blanks.
  EXPECT_EQ(text("SELECT name FROM workout_sessions"), "NULL");
}

TEST_F(NoteWorkoutTest, DatesAndTimesTheClosedSession) {
  // 45 minutes are stored as 45 * 60 = 2700 seconds. The date is a leap day, so the date check has
  // to know leap years.
  ASSERT_EQ(persist(R"({"exercises":[{"name":"Zzyx squat"}],"duration_minutes":45,"workout_date":"2024-02-29"})"), "ok");
  EXPECT_EQ(last_.session.duration_seconds, 2700);
  EXPECT_TRUE(last_.session.ended_at.has_value());
  EXPECT_EQ(text("SELECT workout_date || ' ' || duration_seconds FROM workout_sessions"), "2024-02-29 2700");
  // The largest unsigned 32-bit number of minutes gives 257698037700 seconds, which needs 64-bit
  // arithmetic. The leading space makes the date unusable, and the save then falls back to the
  // local date of the session's start instead of failing.
  ASSERT_EQ(persist(R"({"exercises":[{"name":"Zzyx squat"}],"duration_minutes":4294967295,"workout_date":" 2024-02-29"})"),
            "ok");
  EXPECT_EQ(last_.session.duration_seconds, 4294967295LL * 60);
  EXPECT_EQ(last_.session.workout_date, time::local_date(last_.session.started_at));
}

// save_note_workout through the dispatcher.
std::string note_input(std::int64_t note_id, std::string_view extra = "") {
  // `extra` lands inside the inner input object, after the blocks, so it must begin with a comma.
  return R"({"input":{"note_id":)" + std::to_string(note_id) +
         R"(,"workout_date":"2025-03-07","duration_minutes":45,"exercises":[{"name":"Back Squat","sets":3,"reps":5,"weight_kg":100}],"blocks":[])" +
         std::string(extra) + "}}";
}

TEST_F(NoteWorkoutTest, SaveNoteWorkoutRepliesAndAnnouncesOnce) {
  const std::string reply = app.call("save_note_workout", note_input(1));
  ASSERT_TRUE(reply.starts_with(R"(ok:{"session":{"id":)")) << reply;
  // The input has no session_name, so the session takes the note's title, Leg day.
  EXPECT_NE(reply.find(R"("name":"Leg day","sport_type":"strength","note_id":1,"workout_date":"2025-03-07","started_at":")"),
            std::string::npos)
      << reply;
  EXPECT_TRUE(reply.ends_with(R"("duration_seconds":2700,"is_active":false},"sets_created":3,"record_sets":1})")) << reply;
  // One event for the whole save, however many sets it stores, and without a payload.
  ASSERT_EQ(app.events.events().size(), 1U);
  EXPECT_EQ(app.events.events()[0].name, "workouts-updated");
  EXPECT_TRUE(app.events.events()[0].payload.is_null());

  auto metadata = json::parse_value(text("SELECT metadata FROM notes WHERE id = 1"));
  ASSERT_TRUE(metadata.has_value());
  // The member that was there before survives the update. It is compared as a value, so the order
  // of its keys does not matter.
  EXPECT_EQ((*metadata)["keep"], nlohmann::json::parse(R"({"a":2,"b":1})"));
  EXPECT_EQ((*metadata)["workoutReview"], false);
  EXPECT_EQ((*metadata)["workoutSource"], "manual");
  EXPECT_EQ((*metadata)["workout"]["exercises"][0]["weight_kg"], 100.0);
  EXPECT_TRUE((*metadata)["workout"]["perceived_effort"].is_null());
  EXPECT_EQ(text("SELECT content_revision FROM notes WHERE id = 1"), "1");

  // An empty session_name differs from an absent one: it leaves the session unnamed and does not
  // bring back the note's title. The counts below show that this second save replaced the first
  // session and its three sets.
  ASSERT_TRUE(app.call("save_note_workout", note_input(1, R"(,"session_name":"")")).starts_with("ok:"));
  EXPECT_EQ(text("SELECT COUNT(*) || ' ' || COALESCE(name, 'unnamed') FROM workout_sessions"), "1 unnamed");
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "3");
}

// A note of another owner, a deleted note and a missing one get the same answer, so the reply does
// not tell a caller which of them it was.
TEST_F(NoteWorkoutTest, SaveNoteWorkoutRefusesOtherOwnersAndDeletedNotes) {
  EXPECT_EQ(app.call("save_note_workout", note_input(2)), R"(err:Note not found)");
  EXPECT_EQ(app.call("save_note_workout", note_input(3)), R"(err:Note not found)");
  EXPECT_EQ(app.call("save_note_workout", note_input(99)), R"(err:Note not found)");
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sessions"), "0");
  EXPECT_EQ(text("SELECT COALESCE(metadata, 'NULL') FROM notes WHERE id = 2"), "NULL");
  EXPECT_TRUE(app.events.events().empty());
  // Note 1 belongs to the caller and exists, so this refusal comes from the 0 reps alone.
  EXPECT_EQ(app.call("save_note_workout", R"({"input":{"note_id":1,"workout_date":"2025-03-07","exercises":[{"name":"Squat","reps":0}],"blocks":[]}})"),
            "err:Reps must be between 1 and 10000");
}

// The metadata, session, sets and records are one unit of work. A first save succeeds and its
// state is noted, then a second is made to fail halfway and everything must read as before.
TEST_F(NoteWorkoutTest, AFailureAfterTheMetadataUpdateChangesNothing) {
  ASSERT_TRUE(app.call("save_note_workout", note_input(1)).starts_with("ok:"));
  const std::string metadata = text("SELECT metadata FROM notes WHERE id = 1");
  const std::string sessions = text("SELECT group_concat(id) FROM workout_sessions");
  const std::string set_ids = text("SELECT group_concat(id) FROM workout_sets");
  const std::string records = text("SELECT group_concat(id) FROM personal_records");
  // Aborts the insertion of any session from here on, which makes the second save fail at that
  // step with a database error whose text can be recognised in the reply.
  exec("CREATE TRIGGER refuse_sessions BEFORE INSERT ON workout_sessions BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
  const std::string reply = app.call("save_note_workout", note_input(1, R"(,"session_name":"Other")"));
  EXPECT_TRUE(reply.starts_with("err:Failed to create workout session: Database error: ")) << reply;
  EXPECT_NE(reply.find("refused by test"), std::string::npos) << reply;
  EXPECT_EQ(text("SELECT metadata FROM notes WHERE id = 1"), metadata);
  // Still the revision left by the first save, so the failed one did not count as a change to the
  // note.
  EXPECT_EQ(text("SELECT content_revision FROM notes WHERE id = 1"), "1");
  EXPECT_EQ(text("SELECT group_concat(id) FROM workout_sessions"), sessions);
  EXPECT_EQ(text("SELECT group_concat(id) FROM workout_sets"), set_ids);
  EXPECT_EQ(text("SELECT group_concat(id) FROM personal_records"), records);
  // The one event comes from the first save; a save that fails announces nothing.
  EXPECT_EQ(app.events.events().size(), 1U);
}

}  // namespace
}  // namespace orlix::commands
