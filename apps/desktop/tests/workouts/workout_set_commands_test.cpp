// The set editor's commands on the application's migrated database: listing, adding, changing and deleting
// one set of the caller's sessions, with the personal records kept in step.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fitness_app_test.h"

namespace orlix::testing {
namespace {

class WorkoutSetCommands : public FitnessAppTest {
 protected:
  // The rows give session 1 as open, session 2 as ended, and sessions 3 and 4 as belonging to
  // others. The counts in these tests rely on there being no sets at the start.
  void SetUp() override { put_fitness_rows(); }

  // A set of 1001 in session 1 with `extra` members; the reply's id, or 0 (a failed add fails the test).
  std::int64_t add(std::string_view extra, int set_number = 1) {
    // The extra members follow a comma, so they must be at least one JSON member without
    // surrounding braces; an empty text would leave a trailing comma and invalid JSON.
    auto set = ok_value("add_set", fmt::format(R"({{"input":{{"session_id":1,"exercise_id":1001,"set_number":{},)"
                                               R"("is_warmup":false,{}}}}})",
                                               set_number, extra));
    return set.is_object() ? set["id"].get<std::int64_t>() : 0;
  }
  // Leaves set_number to the caller, so that a bad number can be tried, and returns the raw reply
  // so that error texts can be compared whole.
  std::string add_reply(std::string_view members) {
    return app.call("add_set", fmt::format(R"({{"input":{{"session_id":1,"exercise_id":1001,"is_warmup":false,{}}}}})",
                                           members));
  }
};

TEST_F(WorkoutSetCommands, AddChecksItsInputInOrderBeforeTouchingTheDatabase) {
  const std::string label80(80, 'a');
  std::string accented80;
  // The letter takes two bytes in UTF-8, so this label has 80 characters but 160 bytes. Its
  // acceptance below shows that the limit counts characters.
  for (int i = 0; i < 80; ++i) accented80 += "é";
  // The first row breaks two rules and gets the message about the set number, which is therefore
  // checked before the reps. Limits are inclusive: 2000 kg and 604800 seconds (7 days) pass, while
  // 2000.5 and 604801 do not. The refused label is the 80 letters plus one more.
  const struct {
    std::string members;
    std::string reply;  // "ok" for an accepted set
  } cases[] = {
      {R"("set_number":0,"reps":0)", "err:Set number must be between 1 and 10000"},
      {R"("set_number":1,"block_index":0)", "err:Block index must be between 1 and 10000"},
      {R"("set_number":1,"round_number":10001)", "err:Round number must be between 1 and 10000"},
      {R"("set_number":1,"sequence_number":0)", "err:Sequence number must be between 1 and 10000"},
      {R"("set_number":1,"block_label":")" + label80 + R"(a")", "err:Block label must be 80 characters or fewer"},
      {R"("set_number":1,"block_label":")" + accented80 + R"(")", "ok"},
      {R"("set_number":1,"weight_kg":2000,"rpe":10,"distance_meters":0.01,"duration_seconds":604800)", "ok"},
      {R"("set_number":1,"weight_kg":2000.5)", "err:Weight must be between 0 and 2000 kg"},
      {R"("set_number":1,"duration_seconds":604801)", "err:Duration must be between 1 second and 7 days"},
      {R"("set_number":1,"reps":0,"session_id_extra":1)", "err:Reps must be between 1 and 10000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members.substr(0, 60));
    const std::string reply = add_reply(c.members);
    if (c.reply == "ok") {
      EXPECT_TRUE(reply.starts_with("ok:{")) << reply;
    } else {
      EXPECT_EQ(reply, c.reply);
    }
  }
  // Only the two rows marked "ok" were stored; a refused set leaves nothing in the table.
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "2");
}

TEST_F(WorkoutSetCommands, AddUsesOnlyTheCallersSessionsAndExercises) {
  // %S and %E are placeholders of this test, swapped for numbers by plain text replacement, so the
  // JSON braces need no escaping as they would with fmt.
  const std::string base = R"({"input":{"session_id":%S,"exercise_id":%E,"set_number":1,"is_warmup":false}})";
  auto call = [&](int session, int exercise) {
    std::string args = base;
    args.replace(args.find("%S"), 2, std::to_string(session));
    args.replace(args.find("%E"), 2, std::to_string(exercise));
    return app.call("add_set", args);
  };
  EXPECT_EQ(call(1, 1005), "err:Exercise not found") << "another owner's custom exercise";
  EXPECT_EQ(call(1, 9999), "err:Exercise not found");
  EXPECT_EQ(call(4, 1001), "err:Workout session not found");
  // Session 2 is the caller's own, so it is found and refused for having ended, while session 4 is
  // reported as not found.
  EXPECT_EQ(call(2, 1001), "err:Session already ended");
  EXPECT_TRUE(call(1, 1004).starts_with("ok:")) << "the caller's own custom exercise";
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "1");
}

TEST_F(WorkoutSetCommands, AHeavierSetHoldsTheRecordAndListsComeInCreationOrder) {
  const auto light = add(R"("weight_kg":60,"reps":4)");
  // Moving the clock gives each set its own creation time, so the order of the list below does not
  // hang on equal timestamps.
  app.clock.advance(std::chrono::seconds(1));
  auto heavy = ok_value("add_set", R"({"input":{"session_id":1,"exercise_id":1001,"set_number":2,"is_warmup":false,)"
                                   R"("weight_kg":80,"reps":5}})");
  EXPECT_EQ(heavy["is_pr"], true);
  app.clock.advance(std::chrono::seconds(1));
  auto lighter = ok_value("add_set", R"({"input":{"session_id":1,"exercise_id":1001,"set_number":3,)"
                                     R"("is_warmup":false,"weight_kg":70,"reps":4}})");
  EXPECT_EQ(lighter["is_pr"], false) << "beats no earlier set";
  const auto sets = ok_value("get_workout_sets", R"({"sessionId":1})");
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0]["id"], light);
  EXPECT_EQ(sets[2]["id"], lighter["id"]);
  // An ended session can still be read, and having no sets gives an empty list, not an error.
  EXPECT_EQ(app.call("get_workout_sets", R"({"sessionId":2})"), "ok:[]");
  EXPECT_EQ(app.call("get_workout_sets", R"({"sessionId":3})"), "err:Workout session not found");
}

TEST_F(WorkoutSetCommands, UpdateValidatesFirstAndClearsWhatIsNotGiven) {
  EXPECT_EQ(app.call("update_set", R"({"input":{"set_id":999,"reps":0,"is_warmup":false}})"),
            "err:Reps must be between 1 and 10000")
      << "the range comes before the lookup";
  // With nothing out of range the same unknown id now reaches the lookup and gets its error.
  EXPECT_EQ(app.call("update_set", R"({"input":{"set_id":999,"is_warmup":false}})"), "err:Workout set not found");
  const auto id = add(R"("weight_kg":60,"reps":5,"rpe":8,"duration_seconds":30,"distance_meters":100,"block_index":2)");
  // Only the id and the warm-up flag are sent. An update replaces the measures as a whole, so a
  // caller that wants to keep a weight must send it again.
  auto changed = ok_value("update_set", fmt::format(R"({{"input":{{"set_id":{},"is_warmup":true}}}})", id));
  EXPECT_EQ(changed["is_warmup"], true);
  EXPECT_EQ(changed["block_index"], 2) << "numbering stays";
  for (const char* measure : {"reps", "weight_kg", "rpe", "duration_seconds", "distance_meters"}) {
    EXPECT_TRUE(changed[measure].is_null()) << measure;
  }
  // The set was added as a working set of 60 kg for 5 reps; turning it into a warm-up must leave
  // no record pointing to it.
  EXPECT_EQ(text("SELECT COUNT(*) FROM personal_records"), "0") << "a warm-up holds no record";
}

TEST_F(WorkoutSetCommands, DeletingTheRecordHolderHandsTheRecordToTheRemainingSets) {
  const auto light = add(R"("weight_kg":60,"reps":5)");
  app.clock.advance(std::chrono::seconds(1));
  const auto heavy = add(R"("weight_kg":80,"reps":5)", 2);
  // The test means something only if the heavier set holds a record before it is deleted, so it
  // stops here otherwise.
  ASSERT_EQ(text(fmt::format("SELECT COUNT(*) FROM personal_records WHERE set_id = {}", heavy)) != "0", true);
  // The reply to a deletion is the session the set belonged to, not the set, which lets the caller
  // see the refreshed sport at once.
  auto session = ok_value("delete_set", fmt::format(R"({{"setId":{}}})", heavy));
  EXPECT_EQ(session["id"], 1);
  EXPECT_EQ(session["sport_type"], "strength") << "re-derived from the remaining chest set";
  EXPECT_EQ(text(fmt::format("SELECT COUNT(*) FROM personal_records WHERE set_id = {}", heavy)), "0");
  EXPECT_NE(text(fmt::format("SELECT COUNT(*) FROM personal_records WHERE set_id = {}", light)), "0");
  // The remaining set is marked as a record again and keeps its own number, 1.
  EXPECT_EQ(text(fmt::format("SELECT is_pr || '/' || set_number FROM workout_sets WHERE id = {}", light)), "1/1");
  EXPECT_EQ(app.call("delete_set", fmt::format(R"({{"setId":{}}})", heavy)), "err:Workout set not found");
}

TEST_F(WorkoutSetCommands, DeletingFromAnEndedSessionKeepsItsSport) {
  // Set 70 lies in the caller's ended session 2 and set 71 in session 4 of another owner. They are
  // inserted directly because add_set refuses both sessions.
  exec("INSERT INTO workout_sets (id, session_id, exercise_id, set_number, reps, is_warmup, is_pr, is_failed,"
       " created_at) VALUES (70, 2, 1003, 1, 5, 0, 0, 0, '2025-03-02T08:10:00+00:00'),"
       " (71, 4, 1001, 1, 5, 0, 0, 0, '2025-03-02T08:10:00+00:00');");
  EXPECT_EQ(app.call("delete_set", R"({"setId":71})"), "err:Workout session not found");
  // An ended session accepts no new sets but does allow deletion. Even with its only set gone, its
  // stored sport is not derived anew.
  EXPECT_EQ(ok_value("delete_set", R"({"setId":70})")["sport_type"], "strength");
  // The row left is set 71, which the refused call did not touch.
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "1");
}

TEST_F(WorkoutSetCommands, AFailureBeforeTheCommitLeavesSetsAndRecordsAsTheyWere) {
  const auto light = add(R"("weight_kg":60,"reps":5)");
  // RAISE(ABORT) makes SQLite reject the statement itself, so the command fails in the middle of
  // its work, after its input has passed validation.
  exec("CREATE TRIGGER refuse_change BEFORE UPDATE ON workout_sets BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  const std::string reply =
      app.call("update_set", fmt::format(R"({{"input":{{"set_id":{},"reps":9,"is_warmup":false}}}})", light));
  EXPECT_TRUE(reply.starts_with("err:Database error: ")) << reply;
  EXPECT_EQ(text(fmt::format("SELECT reps FROM workout_sets WHERE id = {}", light)), "5");
  // The first trigger has to go, or an update made during the deletion could fail in place of the
  // DELETE that is meant to.
  exec("DROP TRIGGER refuse_change;"
       "CREATE TRIGGER refuse_delete BEFORE DELETE ON workout_sets BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  // Taken before the attempt, so that the comparison below shows whether the rollback restored
  // every record.
  const std::string records = text("SELECT COUNT(*) FROM personal_records");
  EXPECT_TRUE(app.call("delete_set", fmt::format(R"({{"setId":{}}})", light)).starts_with("err:Database error: "));
  EXPECT_EQ(text("SELECT COUNT(*) FROM personal_records"), records) << "the records deleted first came back";
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "1");
}

}  // namespace
}  // namespace orlix::testing
