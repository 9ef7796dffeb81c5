// The task service: reading one task that must exist, and the per-status statistics.
#include "orlix/tasks/service/task_service.h"

#include <gtest/gtest.h>

#include "orlix/core/testing/zone_scope.h"
#include "task_db_fixture.h"

namespace orlix::tasks {
namespace {

using db::testing::exec;

class TaskServiceTest : public testing::TaskDbTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, since the insert below goes through its connection.
    TaskDbTest::SetUp();
    // Today is 2025-03-07 in Paris. User 1 under "o": 1 pending due yesterday, 2 done due yesterday, 3 in
    // progress undated, 4 pending due today, 5 cancelled due yesterday, 6 pending due yesterday but deleted;
    // 7 another owner's, 8 another user's (both pending, due yesterday).
    exec(conn(), R"sql(
      INSERT INTO tasks (id, user_id, owner_key, title, status, priority, due_date, review_status, action_type,
                         created_at, deleted_at) VALUES
        (1, 1, 'o', 't1', 'pending', 'medium', '2025-03-06', 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL),
        (2, 1, 'o', 't2', 'done', 'medium', '2025-03-06', 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL),
        (3, 1, 'o', 't3', 'in_progress', 'medium', NULL, 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL),
        (4, 1, 'o', 't4', 'pending', 'medium', '2025-03-07', 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL),
        (5, 1, 'o', 't5', 'cancelled', 'medium', '2025-03-06', 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL),
        (6, 1, 'o', 't6', 'pending', 'medium', '2025-03-06', 'auto', 'task', '2025-03-01T08:00:00+00:00',
         '2025-03-02T08:00:00+00:00'),
        (7, 1, 'p', 't7', 'pending', 'medium', '2025-03-06', 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL),
        (8, 2, 'o', 't8', 'pending', 'medium', '2025-03-06', 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL);
    )sql");
  }

  // Overdue depends on the local date, so the zone is held as a member and stays in force for the
  // whole test, whatever the machine's own setting.
  time::testing::ZoneScope zone_{"Europe/Paris"};
  TaskService service_{clock_};
};

TEST_F(TaskServiceTest, StatisticsCountLiveTasksByStatusAndTheOverdueAmongThem) {
  auto stats = service_.get_stats(conn(), "o", 1);
  ASSERT_TRUE(stats) << stats.error().to_string();
  // Pending counts tasks 1 and 4, and the other three states have one task each. Only task 1 is
  // overdue: 2 and 5 have the same past date but are done and cancelled, 4 is due today, which is
  // not yet late, and 3 has no date. Tasks 6, 7 and 8 are left out of every count.
  EXPECT_EQ(*stats, (TaskStats{.pending = 2, .in_progress = 1, .done = 1, .cancelled = 1, .overdue = 1}));

  // An owner without tasks gets a successful result with all counts at zero, not an error.
  auto nobody = service_.get_stats(conn(), "local:default", 1);
  ASSERT_TRUE(nobody) << nobody.error().to_string();
  EXPECT_EQ(*nobody, TaskStats{});
}

TEST_F(TaskServiceTest, AnUnreadableStatusFailsTheStatistics) {
  // Written with plain SQL to get a status past the typed interface. One such row fails the whole
  // call, so the counts are never silently short by a task.
  exec(conn(), "UPDATE tasks SET status = 'In_Progress' WHERE id = 3");
  auto stats = service_.get_stats(conn(), "o", 1);
  ASSERT_FALSE(stats);
  EXPECT_EQ(stats.error().to_string(), "Database error: Type Error: unexpected value for TaskStatus enum: In_Progress");
}

TEST_F(TaskServiceTest, GetReturnsTheLiveRowOfTheCallerOrNotFound) {
  auto found = service_.get(conn(), "o", 1, 4);
  ASSERT_TRUE(found) << found.error().to_string();
  EXPECT_EQ(found->title, "t4");
  // Deleted, another owner's, another user's, unknown.
  for (std::int64_t id : {6, 7, 8, 99}) {
    SCOPED_TRACE(id);
    auto missing = service_.get(conn(), "o", 1, id);
    ASSERT_FALSE(missing);
    // All four cases give the same message, so a caller cannot learn from it that an id exists
    // under another owner or user.
    EXPECT_EQ(missing.error().to_string(), "Task not found: " + std::to_string(id));
  }
}

TEST_F(TaskServiceTest, CreateStoresThroughTheRepository) {
  auto created = service_.create(conn(), {.title = "New"}, "o", 1);
  ASSERT_TRUE(created) << created.error().to_string();
  auto read = service_.get(conn(), "o", 1, created->id);
  ASSERT_TRUE(read);
  // Compares whole records, so what create returns must equal what a later read decodes from the
  // table, timestamps included.
  EXPECT_EQ(*read, *created);
  // A title of two spaces counts as empty, and the repository's refusal reaches the caller with
  // its text unchanged.
  auto blank = service_.create(conn(), {.title = "  "}, "o", 1);
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().to_string(), "Validation error: Title cannot be empty");
}

}  // namespace
}  // namespace orlix::tasks
