#include "orlix/db/repository/facts.h"

#include <gtest/gtest.h>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using testing::at;
using testing::ManualClock;
using testing::outcome;

class FactRepositoryTest : public ::testing::Test {
 protected:
  Result<fact::Model> record(std::string value, std::int64_t user_id = 1) {
    return repo_.record_current_fact(conn_, user_id,
                                     {.source_note_id = 7, .subject = "car", .predicate = "color",
                                      .value = std::move(value), .source_type = "transcription", .confidence = 0.8F});
  }
  // "value|valid_until or -" per row of user 1, oldest first.
  std::vector<std::string> rows() {
    auto st = conn_.prepare("SELECT value, valid_until FROM facts WHERE user_id = 1 ORDER BY id");
    std::vector<std::string> out;
    while (true) {
      auto row = st->step();
      EXPECT_TRUE(row);
      if (!row || !*row) break;
      const auto* until = (*row)->find("valid_until");
      out.push_back((*row)->find("value")->as_text() + "|" + (until->is_null() ? "-" : "closed"));
    }
    return out;
  }

  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:00:00+00:00")};
  FactRepository repo_{clock_};
};

TEST_F(FactRepositoryTest, ANewStatementClosesTheCurrentRowOfTheSameUserOnly) {
  auto first = record("blue");
  ASSERT_TRUE(first) << outcome(first);
  EXPECT_EQ(first->valid_from, at("2026-07-19T08:00:00+00:00"));
  EXPECT_EQ(first->source_type, "transcription");
  EXPECT_EQ(first->source_note_id, 7);
  ASSERT_TRUE(record("blue", 2));  // another user's fact is never closed by user 1

  clock_.set(at("2026-07-20T09:00:00+00:00"));
  ASSERT_TRUE(record("blue"));  // restating the same value closes and inserts as well
  ASSERT_TRUE(record("red"));
  EXPECT_EQ(rows(), (std::vector<std::string>{"blue|closed", "blue|closed", "red|-"}));
  EXPECT_EQ(testing::value(conn_, "SELECT COUNT(*) FROM facts WHERE user_id = 2 AND valid_until IS NULL"), "1");
  EXPECT_EQ(testing::value(conn_, "SELECT COUNT(*) FROM facts WHERE valid_until IS NOT NULL AND user_id = 1 AND id = " +
                                      std::to_string(first->id)),
            "1");
}

TEST_F(FactRepositoryTest, AFailedInsertKeepsThePreviousFactCurrent) {
  ASSERT_TRUE(record("blue"));
  ASSERT_TRUE(conn_.execute_script(
      "CREATE TRIGGER refuse_facts BEFORE INSERT ON facts BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  auto refused = record("red");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().to_string().find("refused"), std::string::npos) << refused.error().to_string();
  EXPECT_EQ(rows(), (std::vector<std::string>{"blue|-"}));
}

TEST_F(FactRepositoryTest, CurrentFactsOfOnePairComeNewestFirst) {
  ASSERT_TRUE(conn_.execute_script(R"sql(
    INSERT INTO facts (id, user_id, subject, predicate, value, confidence, source_type, valid_from, valid_until, created_at)
    VALUES (1, 1, 'squat pr', 'is', 'old', 0.5, 'transcription', '2024-01-01T00:00:00+00:00', NULL, '2024-01-01T00:00:00+00:00'),
           (2, 1, 'squat pr', 'is', 'new', 0.9, 'transcription', '2024-02-01T00:00:00+00:00', NULL, '2024-02-01T00:00:00+00:00'),
           (3, 1, 'squat pr', 'is', 'closed', 0.9, 'transcription', '2024-03-01T00:00:00+00:00',
            '2024-03-02T00:00:00+00:00', '2024-03-01T00:00:00+00:00'),
           (4, 2, 'squat pr', 'is', 'other user', 0.9, 'transcription', '2024-03-01T00:00:00+00:00', NULL,
            '2024-03-01T00:00:00+00:00'),
           (5, 1, 'squat pr', 'was', 'other predicate', 0.9, 'transcription', '2024-03-01T00:00:00+00:00', NULL,
            '2024-03-01T00:00:00+00:00');
  )sql"));
  auto facts = repo_.list_current_facts(conn_, 1, "squat pr", "is");
  ASSERT_TRUE(facts) << facts.error().to_string();
  ASSERT_EQ(facts->size(), 2U);
  EXPECT_EQ((*facts)[0].value, "new");
  EXPECT_EQ((*facts)[1].value, "old");
}

}  // namespace
}  // namespace orlix::db
