// add_sets and override_block_rounds through the dispatcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/fitness_app_test.h"
#include "support/room_refusal.h"
#include "workouts/block_rounds_override.h"
#include "workouts/set_batch.h"
#include "workouts/workout_sessions.h"
#include "workouts/workout_set_edits.h"

namespace orlix::commands {
namespace {

// One add_sets input; `extra` holds further members (",\"reps\":5").
std::string input(std::int64_t session_id, std::int64_t exercise_id, std::string_view extra = "") {
  // `extra` is pasted straight after the last fixed member, so it has to begin with a comma:
  // `,"reps":5` gives `"is_warmup":false,"reps":5}`. The doubled braces are fmt's escape for
  // literal ones.
  return fmt::format(R"({{"session_id":{},"exercise_id":{},"set_number":1,"is_warmup":false{}}})", session_id,
                     exercise_id, extra);
}

// Repeats one input object `count` times, with a comma before each copy but the first, so batch
// sizes on either side of the limit (120 and 121) need no written-out JSON.
std::string inputs_of(int count, const std::string& one) {
  std::string out = R"({"inputs":[)";
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + one;
  return out + "]}";
}

class AddSetsTest : public orlix::testing::FitnessAppTest {
 protected:
  // The tests lean on these rows: session 1 is open and belongs to the caller, session 2 has
  // ended, session 4 has another owner and session 5 has none. Exercise 1005 is a custom one of
  // another account.
  void SetUp() override { put_fitness_rows(); }
};

// A batch is accepted or refused as a whole. Several cases put a valid input first and a bad one
// second, so storing inputs one by one as they are checked would leave a row behind and fail the
// count at the end.
TEST_F(AddSetsTest, RefusesBeforeStoringAnything) {
  struct Case {
    std::string_view name;
    std::string args;
    std::string expect;
  };
  // Expected texts carry the dispatcher's `err:` prefix. In second_input_without_reps the first
  // input has 5 reps and the second has 0, below the minimum of 1, so the refusal comes from the
  // second input alone.
  const Case cases[] = {
      {"no_inputs", R"({"inputs":[]})", "err:A workout batch must contain between 1 and 120 sets"},
      {"121_inputs", inputs_of(121, input(1, 1001, R"(,"reps":5)")),
       "err:A workout batch must contain between 1 and 120 sets"},
      {"missing_key", "{}", "err:invalid args `inputs` for command `add_sets`: command add_sets missing required key inputs"},
      {"second_input_without_reps",
       R"({"inputs":[)" + input(1, 1001, R"(,"reps":5)") + "," + input(1, 1001, R"(,"reps":0)") + "]}",
       "err:Reps must be between 1 and 10000"},
      {"mixed_sessions", R"({"inputs":[)" + input(1, 1001) + "," + input(2, 1001) + "]}",
       "err:All workout sets must belong to the same session"},
      {"another_accounts_custom_exercise", R"({"inputs":[)" + input(1, 1001) + "," + input(1, 1005) + "]}",
       "err:Exercise not found"},
      {"unknown_exercise", R"({"inputs":[)" + input(1, 999999) + "]}", "err:Exercise not found"},
      {"session_of_another_owner", R"({"inputs":[)" + input(4, 1001) + "]}", "err:Workout session not found"},
      {"session_without_owner", R"({"inputs":[)" + input(5, 1001) + "]}", "err:Workout session not found"},
      {"ended_session", R"({"inputs":[)" + input(2, 1001) + "]}", "err:Session already ended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app.call("add_sets", c.args), c.expect);
  }
  // One count after the loop covers all the cases, because none of them may insert a row.
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "0");
}

// Calls the workout functions directly instead of going through the dispatcher, whose reply is
// only text. That way the failure kind is checked along with the message.
TEST_F(AddSetsTest, EachRefusalIsAKindTheCallerCanActOn) {
  using Kind = workouts::WorkoutFailureKind;
  const app::AppState& state = *app.handle.state;
  const workouts::FitnessCaller caller = workouts::fitness_caller_of(state);
  // The session id is given twice, as an argument of its own and inside the single input, and the
  // two agree here. A refusal therefore comes from the session or the exercise, not from a
  // mismatch between them.
  const auto batch = [&](std::int64_t session_id, std::int64_t exercise_id) {
    const std::vector<records::AddSetInput> inputs{{.session_id = session_id, .exercise_id = exercise_id}};
    return workouts::add_set_batch(conn(), caller, session_id, inputs, state.clock());
  };
  using orlix::testing::refusal_of;
  // The calls run while this array is being initialised, from top to bottom, all against the same
  // database. The table works because a refused call changes nothing that a later entry relies on:
  // session 1 must still be open for the last two.
  const orlix::testing::RefusalCase<Kind> cases[] = {
      {"session of another owner", refusal_of(batch(4, 1001)), {Kind::NotFound, "Workout session not found"}},
      {"unknown exercise", refusal_of(batch(1, 999999)), {Kind::NotFound, "Exercise not found"}},
      {"unknown set", refusal_of(workouts::update_workout_set(conn(), caller, {.set_id = 999}, state.clock())),
       {Kind::NotFound, "Workout set not found"}},
      {"empty batch", refusal_of(workouts::checked_batch_session({})),
       {Kind::Invalid, "A workout batch must contain between 1 and 120 sets"}},
      {"block out of range",
       refusal_of(workouts::override_block_rounds_of(*state.db(), caller, 1, 0, 2, state.clock())),
       {Kind::Invalid, "Block index must be between 1 and 1000"}},
      {"ended session", refusal_of(batch(2, 1001)), {Kind::SessionState, "Session already ended"}},
      {"second open session", refusal_of(workouts::start_workout_session(conn(), caller, {}, state.clock())),
       {Kind::SessionState, "Already have active session: 1"}},
      {"sport of an open session", refusal_of(workouts::correct_workout_sport(conn(), caller, 1, "running")),
       {Kind::SessionState, "Finish the workout before correcting its sport"}},
  };
  orlix::testing::expect_refusals(cases);
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "0");
}

TEST_F(AddSetsTest, StoresABatchAndRepliesWithItsSetsAndSession) {
  // Exercise 1004 is put before 1001 so that the reply can be seen to follow the order of the
  // inputs rather than that of the exercise ids.
  const std::string good = R"({"inputs":[)" + input(1, 1004, R"(,"reps":5,"weight_kg":80,"block_label":"A")") + "," +
                           input(1, 1001, R"(,"reps":8,"rpe":7.5)") + "]}";
  const auto reply = ok_value("add_sets", good);
  const std::string body = json::json_value_to_string(reply);
  ASSERT_TRUE(reply.is_object());
  ASSERT_EQ(reply["sets"].size(), 2u) << body;
  EXPECT_EQ(reply["sets"][0]["exercise_id"], 1004);
  EXPECT_EQ(reply["sets"][0]["block_label"], "A");
  EXPECT_EQ(reply["sets"][1]["rpe"], 7.5);
  // Rising ids show that the rows were also inserted in input order.
  EXPECT_LT(reply["sets"][0]["id"].get<std::int64_t>(), reply["sets"][1]["id"].get<std::int64_t>());
  EXPECT_EQ(reply["session"]["id"], 1);
  EXPECT_EQ(reply["session"]["sport_type"], "strength");
  EXPECT_EQ(reply["session"]["is_active"], true);
  // Keys in the record's order, "sets" before "session".
  const auto r = app.respond("add_sets", R"({"inputs":[)" + input(1, 1002, R"(,"reps":3)") + "]}");
  // Compared as raw text, since reading members by key from a parsed value would not reveal their
  // order.
  EXPECT_TRUE(r.body.starts_with(R"({"sets":[{"id":)")) << r.body;
  EXPECT_NE(r.body.find(R"(],"session":{"id":1,"name":null,"sport_type":"strength")"), std::string::npos) << r.body;
  // Two sets from the first call and one from the second. The second call adds to the session and
  // leaves its earlier sets in place.
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets"), "3");
}

// 120 is the largest batch accepted; 121 is refused in RefusesBeforeStoringAnything. The same
// session 1 is reported as strength in the test above and as running here, where its sets are all
// of exercise 1003, so the sport in the reply depends on the exercises stored.
TEST_F(AddSetsTest, StoresOneHundredTwentySetsOfOneExercise) {
  const auto reply = ok_value("add_sets", inputs_of(120, input(1, 1003, R"(,"duration_seconds":60)")));
  EXPECT_EQ(reply["sets"].size(), 120u);
  EXPECT_EQ(reply["session"]["sport_type"], "running");
  EXPECT_EQ(text("SELECT COUNT(*) FROM workout_sets WHERE session_id = 1"), "120");
}

// override_block_rounds: sets put in place with their creation times one minute apart.
class BlockRoundsTest : public orlix::testing::FitnessAppTest {
 protected:
  void SetUp() override { put_fitness_rows(); }

  // A set of session `session_id` in block `block`, created `minute` minutes after 08:00.
  void put_set(std::int64_t session_id, std::optional<int> block, std::int64_t exercise_id, std::optional<int> round,
               std::optional<int> sequence, int minute, std::string_view more_columns = "",
               std::string_view more_values = "") {
    // Writes an absent value as SQL NULL, so a test can leave out the block, round or sequence
    // independently.
    auto opt = [](std::optional<int> v) { return v ? std::to_string(*v) : std::string("NULL"); };
    // `more_columns` and `more_values` must both begin with a comma and name equally many items.
    // `minute` has to stay within 0 to 59 to give a valid time. Without a round, set_number
    // becomes 1 while round_number stays NULL, and the label is set only when there is a block.
    exec(fmt::format("INSERT INTO workout_sets (session_id, exercise_id, set_number, block_index, block_label,"
                     " round_number, sequence_number, created_at{}) VALUES ({}, {}, {}, {}, {}, {}, {},"
                     " '2025-03-01T08:{:02}:00+00:00'{})",
                     more_columns, session_id, exercise_id, round.value_or(1), opt(block),
                     block ? "'Circuit'" : "NULL", opt(round), opt(sequence), minute, more_values));
  }

  // "set/round/sequence exercise" of the block's sets in creation order (then id).
  std::string block(std::int64_t session_id = 1, int block_index = 1) {
    // A dash stands for NULL, so "1/-/- 1001" is a set with no round or sequence. The id is needed
    // as second sort key because the rows written by an override share one creation time.
    return text(fmt::format(
        "SELECT group_concat(line, ' ') FROM (SELECT set_number || '/' || COALESCE(round_number, '-') || '/' ||"
        " COALESCE(sequence_number, '-') || ' ' || exercise_id AS line FROM workout_sets"
        " WHERE session_id = {} AND block_index = {} ORDER BY created_at, id)",
        session_id, block_index));
  }

  // Returns the raw reply, `ok:` or `err:` included, so that the same helper serves accepted and
  // refused calls. This command takes camelCase keys, unlike add_sets.
  std::string override_rounds(std::int64_t session_id, int block_index, int rounds) {
    return app.call("override_block_rounds", fmt::format(R"({{"sessionId":{},"blockIndex":{},"rounds":{}}})",
                                                         session_id, block_index, rounds));
  }
};

TEST_F(BlockRoundsTest, RewritesTheBlockFromItsFirstRound) {
  // Three exercises over four rounds; the first round carries its own measurements.
  int minute = 0;
  // Gives twelve sets at minutes 0 to 11. Reps are round * 10 + seq, so round 1 has 11, 12, 13 and
  // round 4 has 41, 42, 43; the value found on a rewritten row tells which round it was copied
  // from.
  for (int round = 1; round <= 4; ++round) {
    for (int seq = 1; seq <= 3; ++seq) {
      put_set(1, 1, 1000 + seq, round, seq, minute++, ", reps, notes",
              fmt::format(", {}, 'r{}'", round * 10 + seq, round));
    }
  }
  put_set(1, std::nullopt, 1006, std::nullopt, std::nullopt, 59);  // outside the block
  const std::string reply = override_rounds(1, 1, 2);
  ASSERT_TRUE(reply.starts_with("ok:[")) << reply;
  // Going from four rounds to two does not keep the old round 2: both rounds are copies of round
  // 1, and set_number follows the round.
  EXPECT_EQ(block(), "1/1/1 1001 1/1/2 1002 1/1/3 1003 2/2/1 1001 2/2/2 1002 2/2/3 1003");
  EXPECT_EQ(text("SELECT group_concat(reps || notes || block_label) FROM (SELECT * FROM workout_sets"
                 " WHERE block_index = 1 ORDER BY id)"),
            "11r1Circuit,12r1Circuit,13r1Circuit,11r1Circuit,12r1Circuit,13r1Circuit");
  // The new rows get one common creation time, which leaves the id as the only thing that orders
  // them.
  EXPECT_EQ(text("SELECT COUNT(DISTINCT created_at) FROM workout_sets WHERE block_index = 1"), "1");
  // The reply lists the whole session, the set outside the block included.
  auto sets = json::parse_value(reply.substr(3));
  ASSERT_TRUE(sets.has_value());
  // Three exercises over two rounds make six sets, plus the one outside the block. The reply is
  // parsed from its fourth character on, past the `ok:` prefix.
  EXPECT_EQ(sets->size(), 7u);
  EXPECT_NE(reply.find(R"("exercise_id":1006)"), std::string::npos);
}

// The template is the round with the lowest number in the block. Its rows are sorted by sequence,
// then by creation time, and both numbers are written afresh from 1.
TEST_F(BlockRoundsTest, PicksTheTemplateRoundAndOrder) {
  struct Row {
    std::int64_t exercise;
    std::optional<int> round;
    std::optional<int> sequence;
  };
  struct Case {
    std::string_view name;
    std::vector<Row> rows;
    int rounds;
    std::string expect;
  };
  // In absent_sequence_counts_as_one, 1002 has no sequence and ties with 1003 at 1, so the earlier
  // 1002 goes first and 1001, at 2, comes last. In first_round_is_round_two, 1003 is the oldest
  // row but belongs to round 3, so it is dropped.
  const Case cases[] = {
      {"no_round_numbers_is_one_round",
       {{1001, std::nullopt, std::nullopt}, {1002, std::nullopt, std::nullopt}},
       3,
       "1/1/1 1001 1/1/2 1002 2/2/1 1001 2/2/2 1002 3/3/1 1001 3/3/2 1002"},
      {"first_round_is_round_two",
       {{1003, 3, 1}, {1001, 2, 1}, {1002, 2, 2}, {1003, 3, 2}},
       1,
       "1/1/1 1001 1/1/2 1002"},
      {"unnumbered_rows_join_the_first_round",
       {{1001, 2, 2}, {1002, std::nullopt, 1}, {1003, 3, 1}},
       1,
       "1/1/1 1002 1/1/2 1001"},
      {"absent_sequence_counts_as_one",
       {{1001, 1, 2}, {1002, 1, std::nullopt}, {1003, 1, 1}},
       1,
       "1/1/1 1002 1/1/2 1003 1/1/3 1001"},
      {"without_sequences_creation_order", {{1003, 1, std::nullopt}, {1001, 1, std::nullopt}}, 1, "1/1/1 1003 1/1/2 1001"},
  };
  int block_index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A block of its own for each case keeps the rows left by earlier cases, all in session 1, out
    // of the next result.
    ++block_index;
    int minute = 0;
    for (const Row& row : c.rows) put_set(1, block_index, row.exercise, row.round, row.sequence, minute++);
    ASSERT_TRUE(override_rounds(1, block_index, c.rounds).starts_with("ok:"));
    EXPECT_EQ(block(1, block_index), c.expect);
  }
}

TEST_F(BlockRoundsTest, RefusesOutOfRangeArgumentsAndForeignOrEmptyBlocks) {
  put_set(1, 1, 1001, 1, 1, 0);
  // Session 4 gets a set in block 1 too, so its refusal can only be about ownership and not about
  // an empty block.
  put_set(4, 1, 1001, 1, 1, 0);
  struct Case {
    std::string_view name;
    std::int64_t session;
    int block_index;
    int rounds;
    std::string expect;
  };
  // The first case breaks both limits and expects the block message, which fixes the order of the
  // two checks. The others sit just outside a range, such as 21 rounds where 20 is the maximum.
  const Case cases[] = {
      {"block_zero_and_rounds_zero", 1, 0, 0, "err:Block index must be between 1 and 1000"},
      {"block_1001", 1, 1001, 2, "err:Block index must be between 1 and 1000"},
      {"rounds_zero", 1, 1, 0, "err:Rounds must be between 1 and 20"},
      {"rounds_21", 1, 1, 21, "err:Rounds must be between 1 and 20"},
      {"another_owner", 4, 1, 2, "err:Workout session not found"},
      {"missing_session", 999, 1, 2, "err:Workout session not found"},
      {"empty_block", 1, 2, 2, "err:No sets found for this block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(override_rounds(c.session, c.block_index, c.rounds), c.expect);
  }
  EXPECT_EQ(app.call("override_block_rounds", R"({"sessionId":1,"blockIndex":1})"),
            "err:invalid args `rounds` for command `override_block_rounds`: command override_block_rounds missing "
            "required key rounds");
  // Both blocks still hold their single original set, so the refused calls neither deleted nor
  // rewrote anything.
  EXPECT_EQ(block(), "1/1/1 1001");
  EXPECT_EQ(block(4), "1/1/1 1001");
  EXPECT_EQ(interaction_logs().find("workout-review"), std::string::npos) << "nothing is logged for a refused call";
}

TEST_F(BlockRoundsTest, WorksOnEndedSessionsRebuildsRecordsAndLogsTheCorrection) {
  // The heavier set is in round 2, the round that the override throws away. The 120 kg record must
  // therefore go, and the best weight must fall to the 100 kg of round 1.
  put_set(2, 1, 1001, 1, 1, 0, ", reps, weight_kg", ", 5, 100");
  put_set(2, 1, 1001, 2, 1, 1, ", reps, weight_kg", ", 5, 120");
  ASSERT_EQ(app.call("backfill_prs", "{}"), "ok:2");
  const std::string heaviest = text("SELECT id FROM workout_sets WHERE weight_kg = 120");
  // Makes sure the 120 kg set holds a record beforehand; otherwise the later checks on removed
  // records would prove nothing.
  ASSERT_NE(text("SELECT COUNT(*) FROM personal_records WHERE set_id = " + heaviest), "0");

  // The round count stays at two, yet the block is still rebuilt. Session 2 has ended, which makes
  // add_sets refuse it but does not stop this command.
  ASSERT_TRUE(override_rounds(2, 1, 2).starts_with("ok:"));
  EXPECT_EQ(block(2), "1/1/1 1001 2/2/1 1001");
  EXPECT_EQ(text("SELECT group_concat(weight_kg) FROM workout_sets WHERE session_id = 2"), "100.0,100.0");
  // The records of the deleted rows are gone; the new rows hold the exercise's records.
  EXPECT_EQ(text("SELECT COUNT(*) FROM personal_records WHERE set_id NOT IN (SELECT id FROM workout_sets)"), "0");
  EXPECT_NE(text("SELECT COUNT(*) FROM personal_records WHERE exercise_id = 1001"), "0");
  EXPECT_EQ(text("SELECT MAX(value) FROM personal_records WHERE record_type = 'weight'"), "100");
  // The PR flag has to be set again on the new rows, since the rows that carried it were deleted.
  EXPECT_NE(text("SELECT COUNT(*) FROM workout_sets WHERE session_id = 2 AND is_pr = 1"), "0");

  const std::string logged = interaction_logs();
  EXPECT_NE(logged.find("- workout-review\n**Input:** session_id=2, block_index=1\n**Output:** override_rounds=2\n"
                        "**Actions:** [\"override_rounds\"]"),
            std::string::npos)
      << logged;
}

}  // namespace
}  // namespace orlix::commands
