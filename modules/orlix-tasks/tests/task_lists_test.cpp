// The shared task lists (open, overdue, recent focus, due window) and the upcoming-deadline window, on a small
// fixture in Europe/Paris where "today" is 2025-03-31.
#include <gtest/gtest.h>

#include <algorithm>

#include "db_test_support.h"
#include "orlix/core/testing/manual_clock.h"
#include "orlix/core/testing/zone_scope.h"
#include "orlix/db/testing/migrated_database.h"
#include "orlix/tasks/repository/task_repo.h"
#include "orlix/tasks/service/task_service.h"

namespace orlix::tasks {
namespace {

using db::testing::exec;

// A failed listing is reported here and gives an empty list, so a case that expects no tasks still
// fails when the query itself fails.
std::vector<std::int64_t> ids(const TaskResult<std::vector<task::Model>>& tasks) {
  std::vector<std::int64_t> out;
  if (!tasks) {
    ADD_FAILURE() << tasks.error().to_string();
    return out;
  }
  for (const auto& t : *tasks) out.push_back(t.id);
  return out;
}

class TaskListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = db::testing::migrated_memory_copy();
    ASSERT_TRUE(conn) << conn.error().to_string();
    conn_.emplace(std::move(*conn));
    // User 1 under "o": 1 due tomorrow medium, 2 undated high, 3 due today low in progress, 4 due today high,
    // 5 due yesterday, 6 due 7 days ahead, 7 due 8 days ahead, 8 done yesterday, 9 cancelled today, 10 deleted
    // today; 11 another owner's, 12 another user's; 13 due today low pending (newer than 3).
    exec(*conn_, R"sql(
      INSERT INTO tasks (id, user_id, owner_key, title, status, priority, due_date, review_status, action_type,
                         created_at, updated_at, deleted_at) VALUES
        (1, 1, 'o', 't1', 'pending', 'medium', '2025-04-01', 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL, NULL),
        (2, 1, 'o', 't2', 'pending', 'high', NULL, 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL, NULL),
        (3, 1, 'o', 't3', 'in_progress', 'low', '2025-03-31', 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL, NULL),
        (4, 1, 'o', 't4', 'pending', 'high', '2025-03-31', 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL, NULL),
        (5, 1, 'o', 't5', 'pending', 'medium', '2025-03-30', 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL, NULL),
        (6, 1, 'o', 't6', 'pending', 'medium', '2025-04-07', 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL, NULL),
        (7, 1, 'o', 't7', 'pending', 'medium', '2025-04-08', 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL, NULL),
        (8, 1, 'o', 't8', 'done', 'medium', '2025-03-30', 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL, NULL),
        (9, 1, 'o', 't9', 'cancelled', 'medium', '2025-03-31', 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL, NULL),
        (10, 1, 'o', 't10', 'pending', 'medium', '2025-03-31', 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL,
         '2025-03-02T00:00:00+00:00'),
        (11, 1, 'p', 't11', 'pending', 'medium', '2025-03-31', 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL, NULL),
        (12, 2, 'o', 't12', 'pending', 'medium', '2025-03-31', 'auto', 'task', '2025-03-01T00:00:00+00:00', NULL, NULL),
        (13, 1, 'o', 't13', 'pending', 'low', '2025-03-31', 'auto', 'task', '2025-03-02T00:00:00+00:00', NULL, NULL);
    )sql");
  }

  // Paris is at UTC+2 from 30 March 2025, so the clock's 22:30 UTC on 30 March is 00:30 on 31
  // March there. Reading the UTC date instead would put today one day early.
  time::testing::ZoneScope zone_{"Europe/Paris"};
  std::optional<db::Connection> conn_;
  // 23:30 UTC is already 1 April in Paris: lists must use the local date, not the UTC one.
  time::testing::ManualClock clock_{*time::parse_rfc3339("2025-03-30T22:30:00Z")};
};

TEST_F(TaskListsTest, OpenTasksDatedFirstThenPriorityStatusAndNewest) {
  const TaskRepository tasks(clock_);
  // Task 5 is due first, on 30 March. Of those due on 31 March, 4 leads by priority, then 3 comes
  // before 13 because it is in progress, although 13 is newer. Tasks 1, 6 and 7 follow by date,
  // and 2 is last despite its high priority because it has no date.
  EXPECT_EQ(ids(tasks.list_open(*conn_, 1, "o", 100)), (std::vector<std::int64_t>{5, 4, 3, 13, 1, 6, 7, 2}));
  // The limit cuts the ordered list, so the two most pressing tasks remain.
  EXPECT_EQ(ids(tasks.list_open(*conn_, 1, "o", 2)), (std::vector<std::int64_t>{5, 4}));
}

TEST_F(TaskListsTest, ANotesTasksAreItsLiveOnesOfTheUserAndOwnerWhateverTheirStatus) {
  // Of the tasks put on note 77, 10 is deleted, 11 has another owner and 12 another user, so 1, 8
  // and 13 remain. Task 8 is done and still listed.
  exec(*conn_, "UPDATE tasks SET note_id = 77 WHERE id IN (1, 8, 10, 11, 12, 13); UPDATE tasks SET note_id = 78 "
               "WHERE id = 2;");
  TaskRepository repo(clock_);
  EXPECT_EQ(ids(repo.list_for_note(*conn_, "o", 1, 77)), (std::vector<std::int64_t>{1, 8, 13}));
  // A note without tasks gives an empty success, not an error.
  EXPECT_EQ(ids(repo.list_for_note(*conn_, "o", 1, 79)), (std::vector<std::int64_t>{}));
}

TEST_F(TaskListsTest, OverdueUsesTheLocalDateAndSkipsClosedDeletedAndForeignTasks) {
  // Overdue means due strictly before today: on 31 March that is only 5, and the tasks due that
  // day are not late yet.
  EXPECT_EQ(ids(TaskRepository(clock_).list_overdue(*conn_, "o", 1)), (std::vector<std::int64_t>{5}));
  clock_.set(*time::parse_rfc3339("2025-03-31T22:30:00Z"));  // 1 April in Paris
  // Now 3, 4 and 13 are late as well, while 1, due on 1 April, is not. By the UTC date, still 31
  // March, only 5 would be listed.
  EXPECT_EQ(ids(TaskRepository(clock_).list_overdue(*conn_, "o", 1)), (std::vector<std::int64_t>{5, 3, 4, 13}));
}

TEST_F(TaskListsTest, UpcomingDeadlineWindows) {
  const TaskService service(clock_);
  struct Case {
    std::int64_t days;
    std::vector<std::int64_t> expect;
  };
  // Both ends of the window count. Zero days means today alone; 7 days ends on 7 April and takes
  // in task 6; 8 days reaches task 7 on 8 April. Task 5, due yesterday, appears in none of them.
  const Case cases[] = {
      {0, {3, 4, 13}},
      {7, {3, 4, 13, 1, 6}},
      {8, {3, 4, 13, 1, 6, 7}},
      {-1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    auto listed = ids(service.upcoming_deadlines(*conn_, "o", 1, c.days));
    // The first three tasks are all due today and their order among themselves is left open, so
    // only they are sorted. The minimum keeps the range valid for the empty result of -1 days.
    std::sort(listed.begin(), listed.begin() + std::min<std::size_t>(3, listed.size()));
    EXPECT_EQ(listed, c.expect);
  }
}

TEST_F(TaskListsTest, AWindowLeavingTheCalendarIsRefused) {
  const TaskService service(clock_);
  EXPECT_TRUE(service.upcoming_deadlines(*conn_, "o", 1, 2'912'000));  // still before 9999-12-31
  // From 31 March 2025 the last accepted window is 2,912,718 days, so the first value is just past
  // it. INT64_MAX would overflow if the days were added before the check.
  for (std::int64_t days : {std::int64_t{2'913'000}, INT64_MAX}) {
    auto refused = service.upcoming_deadlines(*conn_, "o", 1, days);
    ASSERT_FALSE(refused) << days;
    EXPECT_EQ(refused.error().message(), kDeadlineWindowTooLarge);
  }
}

TEST_F(TaskListsTest, RecentFocusTasks) {
  // Task 1 is moved to a date before the window and stays untouched. Task 6 is also due before it,
  // but its update on 29 March falls inside.
  exec(*conn_, "UPDATE tasks SET due_date = '2025-03-10' WHERE id = 1;"
               "UPDATE tasks SET due_date = '2025-03-11', updated_at = '2025-03-29T00:00:00+00:00' WHERE id = 6");
  // In Paris this instant is 23:30 on 26 March, still at UTC+1, so it and start_date name the same
  // local day.
  const auto start = *time::parse_rfc3339("2025-03-26T22:30:00Z");
  const auto start_date = time::Date{std::chrono::year(2025) / 3 / 26};
  // Due today (3, 4, 13), due after the window start (5), touched inside it (6); 1 is old and untouched.
  auto focus = ids(TaskRepository(clock_).list_recent_focus(*conn_, 1, "o", start, start_date, 5));
  ASSERT_EQ(focus.size(), 5u);
  // Tasks 3, 4 and 13 share the latest due date, and 13 was created a day after the others. Tasks
  // 3 and 4 tie on both, so their positions are not checked.
  EXPECT_EQ(focus.front(), 13) << "latest due date, then newest";
  EXPECT_EQ(focus[3], 5);
  EXPECT_EQ(focus[4], 6);
  EXPECT_EQ(ids(TaskRepository(clock_).list_recent_focus(*conn_, 1, "o", start, start_date, 4)).size(), 4u);
}

}  // namespace
}  // namespace orlix::tasks
