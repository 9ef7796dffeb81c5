// Reordering a circuit block's sequence on the application's migrated database.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fitness_app_test.h"

namespace orlix::testing {
namespace {

// Stores the sets of a circuit block straight in the database, sends the reorder command as JSON
// text, and reads the stored sequence numbers back as one line of text. An order lists the old
// sequence numbers in their new positions, and it is applied to each round of the block. The
// refusal cases compare the stored numbers before and after, so a partial write would show.
class BlockSequence : public FitnessAppTest {
 protected:
  void SetUp() override { put_fitness_rows(); }

  // Sets of session 1, block 1: (id, round, set number, sequence or NULL), created in id order.
  void put_block(const std::vector<std::tuple<int, const char*, int, const char*>>& sets) {
    // Round and sequence are text because they go into the SQL unquoted: "2" becomes a number and
    // "NULL" a real NULL.
    for (const auto& [id, round, set_number, sequence] : sets) {
      // The minute of created_at is id % 60, so set 7 is created at 08:07 and time order equals id
      // order for ids below 60.
      exec(fmt::format("INSERT INTO workout_sets (id, session_id, exercise_id, set_number, block_index, round_number,"
                       " sequence_number, is_warmup, is_pr, is_failed, created_at) VALUES ({}, 1, 1001, {}, 1, {}, {},"
                       " 0, 0, 0, '2025-03-01T08:{:02}:00+00:00');",
                       id, set_number, round, sequence, id % 60));
    }
  }
  // The order is pasted in as raw JSON, which lets a test send a list of the wrong type. The
  // doubled braces are how fmt writes a single one.
  std::string reorder(std::string_view order, int block = 1, int session = 1) {
    return app.call("reorder_block_sequence", fmt::format(R"({{"sessionId":{},"blockIndex":{},"sequenceOrder":{}}})",
                                                          session, block, order));
  }
  // Gives pairs such as "1:3 2:1", with "-" for NULL. The inner query sorts by id so that the text
  // does not depend on the order of storage.
  std::string sequences() {
    return text("SELECT group_concat(id || ':' || IFNULL(sequence_number, '-'), ' ') FROM"
                " (SELECT id, sequence_number FROM workout_sets ORDER BY id)");
  }
};

TEST_F(BlockSequence, EveryRoundFollowsTheNewOrder) {
  put_block({{1, "1", 1, "1"}, {2, "1", 2, "2"}, {3, "1", 3, "3"}, {4, "2", 1, "1"}, {5, "2", 2, "2"}, {6, "2", 3, "3"}});
  // Old number 2 moves to place 1, old 3 to place 2 and old 1 to place 3, so set 1 ends with 3,
  // set 2 with 1 and set 3 with 2. Round 2 changes the same way.
  const auto reply = reorder("[2,3,1]");
  const std::string logged = interaction_logs();
  EXPECT_NE(logged.find("- workout-review\n**Input:** session_id=1, block_index=1\n**Output:** "
                        "reorder_sequence=[2, 3, 1]\n**Actions:** [\"reorder_sequence\"]"),
            std::string::npos)
      << logged;
  ASSERT_TRUE(reply.starts_with("ok:[")) << reply;
  EXPECT_EQ(sequences(), "1:3 2:1 3:2 4:3 5:1 6:2");
  // Skips the three characters of "ok:" to reach the JSON. The first item has number 3, so the
  // reply is not sorted by the new sequence.
  auto sets = json::parse_value(reply.substr(3));
  ASSERT_TRUE(sets && sets->size() == 6u);
  EXPECT_EQ((*sets)[0]["sequence_number"], 3) << "the reply carries what is stored";
}

TEST_F(BlockSequence, TheIdentityWritesNothingAndStillAnswers) {
  put_block({{1, "1", 1, "1"}, {2, "1", 2, "2"}, {3, "1", 3, "3"}});
  // The trigger aborts an UPDATE of any set, even one that stores the same value again, so an ok
  // reply proves that none was sent.
  exec("CREATE TRIGGER no_writes BEFORE UPDATE ON workout_sets BEGIN SELECT RAISE(ABORT, 'written'); END;");
  const auto reply = reorder("[1,2,3]");
  EXPECT_TRUE(reply.starts_with("ok:[")) << reply;
}

TEST_F(BlockSequence, UnnumberedRoundsAndRoundsBySetNumber) {
  // With no sequence stored, the set number stands in for it: set number 2 goes first and receives
  // 1.
  put_block({{1, "4", 1, "NULL"}, {2, "4", 2, "NULL"}, {3, "4", 3, "NULL"}});
  ASSERT_TRUE(reorder("[2,1,3]").starts_with("ok:"));
  EXPECT_EQ(sequences(), "1:2 2:1 3:3");

  exec("DELETE FROM workout_sets;");
  // Without a round number, the rows sharing a set number form the round. Old 3 becomes 1, old 1
  // becomes 2 and old 2 becomes 3.
  put_block({{7, "NULL", 1, "1"}, {8, "NULL", 1, "2"}, {9, "NULL", 1, "3"}});  // three exercises of set 1
  ASSERT_TRUE(reorder("[3,1,2]").starts_with("ok:"));
  EXPECT_EQ(sequences(), "7:2 8:3 9:1");
}

TEST_F(BlockSequence, RefusalsComeInOrderAndChangeNothing) {
  // The rounds differ on purpose: round 1 holds 1, 2, 4, round 2 holds 1, 2, 3, and round 3 has
  // four sets. [1,2,3] fits only round 2 and [1,2,4] only round 1; one fitting round is not
  // enough.
  put_block({{1, "1", 1, "1"}, {2, "1", 2, "2"}, {3, "1", 3, "4"}, {4, "2", 1, "1"}, {5, "2", 2, "2"},
             {6, "2", 3, "3"}, {10, "3", 1, "1"}, {11, "3", 2, "2"}, {12, "3", 3, "3"}, {13, "3", 4, "4"}});
  std::string many = "[1";
  // Gives 121 numbers, one above the limit; the closing bracket is added in the table.
  for (int i = 2; i <= 121; ++i) many += "," + std::to_string(i);
  // Block 1000 is the upper edge: it passes the range check and fails later for having no sets,
  // while 1001 is refused by range.
  const struct {
    std::string order;
    int block;
    int session;
    std::string reply;
  } cases[] = {
      {"[1]", 0, 1, "err:Block index must be between 1 and 1000"},
      {"[1]", 1001, 1, "err:Block index must be between 1 and 1000"},
      {many + "]", 1, 999, "err:Sequence order must contain between 1 and 120 items"},
      {"[]", 1, 1, "err:Sequence order must contain between 1 and 120 items"},
      {"[1]", 1, 4, "err:Workout session not found"},
      {"[2,0]", 1, 1, "err:Validation error: Sequence order must be unique positive integers"},
      {"[1,1]", 1, 1, "err:Validation error: Sequence order must be unique positive integers"},
      {"[1]", 1000, 1, "err:Validation error: No sets found for this block"},
      {"[1,2,3]", 1, 1, "err:Validation error: Sequence order does not match existing sequence numbers"},
      {"[1,2,4]", 1, 1, "err:Validation error: Sequence order does not match existing sequence numbers"},
  };
  const std::string before = sequences();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order.substr(0, 20) + " " + std::to_string(c.block));
    EXPECT_EQ(reorder(c.order, c.block, c.session), c.reply);
  }
  EXPECT_EQ(sequences(), before);
  EXPECT_EQ(interaction_logs().find("reorder_sequence"), std::string::npos) << "nothing is logged for a refusal";
  // Only round 3 with its four sets is left, so three numbers now fail on the count and all four
  // are accepted.
  exec("DELETE FROM workout_sets WHERE id IN (1, 2, 3, 4, 5, 6);");
  EXPECT_EQ(reorder("[1,2,3]"), "err:Validation error: Sequence order does not match block set count");
  EXPECT_EQ(reorder("[1,2,3,4]").substr(0, 4), "ok:[");
  EXPECT_NE(before, sequences());
  // A string among the numbers is refused while the arguments are read; only the fixed start of
  // that message is compared.
  EXPECT_EQ(reorder(R"([1,"2"])").substr(0, 17), "err:invalid args ");
}

}  // namespace
}  // namespace orlix::testing
