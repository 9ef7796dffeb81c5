// Soft deletion of a note's tasks on the caller's transaction.
#include "orlix/tasks/repository/task_repo.h"

#include <gtest/gtest.h>

#include "db_test_support.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/db/testing/migrated_database.h"
#include "orlix/db/transaction.h"

namespace orlix::tasks {
namespace {

using db::testing::exec;
using db::testing::select_row;

// GoogleTest builds a new fixture for each test, so the rows that one test deletes are live again
// in the next.
class TaskRepoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = db::testing::migrated_memory_copy();
    // A fatal failure in SetUp keeps the test body from running, so no test dereferences an empty
    // conn_.
    ASSERT_TRUE(conn) << conn.error().to_string();
    conn_.emplace(std::move(*conn));
    // Tasks 1 and 2 are live tasks of the note for user 1 (under two owner keys), 3 was deleted before, 4
    // belongs to another user and 5 to another note.
    exec(*conn_, R"sql(
      INSERT INTO tasks (id, note_id, user_id, owner_key, title, status, priority, review_status, action_type,
                         created_at, deleted_at) VALUES
        (1, 7, 1, 'local:default', 'a', 'pending', 'medium', 'auto', 'task', '2025-01-01T00:00:00Z', NULL),
        (2, 7, 1, 'auth:x', 'b', 'done', 'medium', 'auto', 'task', '2025-01-01T00:00:00Z', NULL),
        (3, 7, 1, 'local:default', 'c', 'pending', 'medium', 'auto', 'task', '2025-01-01T00:00:00Z',
         '2024-12-01T00:00:00Z'),
        (4, 7, 2, 'local:default', 'd', 'pending', 'medium', 'auto', 'task', '2025-01-01T00:00:00Z', NULL),
        (5, 8, 1, 'local:default', 'e', 'pending', 'medium', 'auto', 'task', '2025-01-01T00:00:00Z', NULL);
    )sql");
  }
  std::string deleted_at(int id) {
    const auto row = select_row(*conn_, "SELECT deleted_at FROM tasks WHERE id = " + std::to_string(id));
    const auto* v = row.find("deleted_at");
    // A column that is not found and a stored null both become the text "NULL", so tests can
    // compare strings without unpacking an optional.
    return v == nullptr || v->is_null() ? "NULL" : v->as_text();
  }

  std::optional<db::Connection> conn_;
  // The clock stands still unless a test moves it, so the deletion date can be written out in the
  // checks.
  time::testing::ManualClock clock_{*time::parse_rfc3339("2025-03-31T10:00:00Z")};
};

TEST_F(TaskRepoTest, DeletesTheUsersLiveTasksOfTheNoteOnly) {
  const TaskRepository tasks(clock_);
  // The call takes a note and a user but no owner key, which is why tasks 1 and 2 both count
  // although their keys differ.
  auto deleted = tasks.delete_by_note_id_on(*conn_, 7, 1);
  ASSERT_TRUE(deleted) << deleted.error().to_string();
  EXPECT_EQ(*deleted, 2u);
  EXPECT_NE(deleted_at(1), "NULL");
  EXPECT_EQ(deleted_at(1), deleted_at(2));
  EXPECT_TRUE(deleted_at(1).starts_with("2025-03-31")) << deleted_at(1);
  EXPECT_TRUE(deleted_at(3).starts_with("2024-12-01")) << "an earlier deletion keeps its time";
  EXPECT_EQ(deleted_at(4), "NULL");
  EXPECT_EQ(deleted_at(5), "NULL");

  // A repeated deletion finds no live task left and succeeds with a count of 0; it is not an
  // error.
  auto again = tasks.delete_by_note_id_on(*conn_, 7, 1);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0u);
}

TEST_F(TaskRepoTest, ARolledBackTransactionKeepsTheTasksAndAFailureIsADatabaseError) {
  const TaskRepository tasks(clock_);
  {
    // The transaction is never committed. Leaving the block destroys it, and the deletion made on
    // the same connection must go with it.
    auto tx = db::Transaction::begin(*conn_);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(tasks.delete_by_note_id_on(*conn_, 7, 1));
  }
  EXPECT_EQ(deleted_at(1), "NULL");

  // The trigger fires on UPDATE, so it stops a soft deletion, which only sets deleted_at and
  // removes no row.
  exec(*conn_, "CREATE TRIGGER refuse BEFORE UPDATE ON tasks BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  auto failed = tasks.delete_by_note_id_on(*conn_, 7, 1);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().to_string().starts_with("Database error: ")) << failed.error().to_string();
  EXPECT_NE(failed.error().to_string().find("refused"), std::string::npos) << failed.error().to_string();
}

}  // namespace
}  // namespace orlix::tasks
