/*
 * Takes agent tasks through creation, running, completion and failure on a migrated in-memory
 * database, comparing the stored row as text. The clock is advanced by hand, so each recorded time
 * is known exactly. Unknown ids and a stored status that cannot be read are covered too.
 */
#include "orlix/db/repository/agent_tasks.h"

#include <gtest/gtest.h>

#include <chrono>

#include "repository_test_support.h"

namespace orlix::db {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::ManualClock;
using testing::outcome;
using testing::rows;

class AgentTaskRepositoryTest : public ::testing::Test {
 protected:
  // Gives one row as text, its columns joined by "|" in the order selected, so the expected
  // strings depend on that order. An id without a row makes at(0) throw, which fails the test.
  std::string stored(std::int64_t id) {
    return rows(conn_, "SELECT status, output_json, error_message, actual_cost, started_at, completed_at, "
                       "cancelled_at FROM agent_tasks WHERE id = " + std::to_string(id))
        .at(0);
  }

  Connection conn_ = testing::migrated_memory();
  ManualClock clock_{at("2026-07-19T08:00:00+00:00")};
  AgentTaskRepository repo_{clock_};
};

TEST_F(AgentTaskRepositoryTest, ATaskRunsFromPendingToCompleted) {
  auto task = repo_.create(conn_, "note_processing", R"({"noteId":7})", "extract-v1.9", 2, 40);
  ASSERT_TRUE(task) << outcome(task);
  EXPECT_EQ(task->status, AgentTaskStatus::Pending);
  EXPECT_EQ(task->priority, 2);
  EXPECT_EQ(task->estimated_cost, 40);
  EXPECT_EQ(task->prompt_version, "extract-v1.9");
  EXPECT_EQ(task->created_at.utc, at("2026-07-19T08:00:00+00:00"));
  EXPECT_EQ(stored(task->id), "pending|NULL|NULL|NULL|NULL|NULL|NULL");

  // One second before each step keeps the three times apart: created at 08:00:00, started at
  // 08:00:01, completed at 08:00:02.
  clock_.advance(1s);
  ASSERT_TRUE(repo_.mark_running(conn_, task->id));
  clock_.advance(1s);
  auto done = repo_.complete(conn_, task->id, R"({"tasks":[]})", 35);
  ASSERT_TRUE(done) << outcome(done);
  EXPECT_EQ(done->status, AgentTaskStatus::Completed);
  EXPECT_EQ(stored(task->id), R"(completed|{"tasks":[]}|NULL|35|2026-07-19T08:00:01+00:00|)"
                              "2026-07-19T08:00:02+00:00|NULL");
}

TEST_F(AgentTaskRepositoryTest, FailingAPendingTaskLeavesItNeverStarted) {
  auto task = repo_.create(conn_, "note_append", "{}", std::nullopt, 1, std::nullopt);
  ASSERT_TRUE(task);
  auto failed = repo_.fail(conn_, task->id, "Network error: timeout");
  ASSERT_TRUE(failed) << outcome(failed);
  // Failing fills completed_at while started_at stays null, which is how a task that never ran can
  // be told from one that did.
  EXPECT_EQ(stored(task->id), "failed|NULL|Network error: timeout|NULL|NULL|2026-07-19T08:00:00+00:00|NULL");
  // No state check: a failed task can run again.
  auto again = repo_.mark_running(conn_, task->id);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, AgentTaskStatus::Running);
}

TEST_F(AgentTaskRepositoryTest, UnknownTasksAreNotFoundAndNothingIsWritten) {
  // The three calls run while this array is being filled, so the loop just compares their
  // outcomes, and the row count afterwards covers all of them.
  const std::pair<const char*, std::string> kCalls[] = {
      {"mark_running", outcome(repo_.mark_running(conn_, 99))},
      {"complete", outcome(repo_.complete(conn_, 99, "{}", 1))},
      {"fail", outcome(repo_.fail(conn_, 99, "x"))},
  };
  for (const auto& [name, result] : kCalls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(result, "Not found: Agent task not found");
  }
  EXPECT_EQ(testing::count_rows(conn_, "agent_tasks"), 0);
}

TEST_F(AgentTaskRepositoryTest, ABadStoredStatusIsADatabaseMessage) {
  auto task = repo_.create(conn_, "note_processing", "{}", std::nullopt, 1, std::nullopt);
  ASSERT_TRUE(task);
  // Written with plain SQL, past the repository, so the unreadable value first comes up when
  // mark_running has to turn it into an AgentTaskStatus.
  testing::exec(conn_, "UPDATE agent_tasks SET status = 'canceled'");
  auto running = repo_.mark_running(conn_, task->id);
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error().kind(), error::ErrorKind::DatabaseMessage);
  EXPECT_EQ(running.error().to_string(), "Database error: Type Error: unexpected value for AgentTaskStatus enum: canceled");
}

}  // namespace
}  // namespace orlix::db
