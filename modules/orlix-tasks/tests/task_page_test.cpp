// The paged task listing: its order, one filter at a time, paging and the counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orlix/tasks/repository/task_repo.h"
#include "task_db_fixture.h"

namespace orlix::tasks {
namespace {

using db::testing::exec;

// Collects the ids in page order. A failed page is reported as a test failure and gives an empty
// list, so it cannot pass for a page without matches.
std::vector<std::int64_t> ids(const TaskResult<TaskPage>& page) {
  std::vector<std::int64_t> out;
  if (!page) {
    ADD_FAILURE() << page.error().to_string();
    return out;
  }
  for (const auto& t : page->rows) out.push_back(t.id);
  return out;
}

class TaskPageTest : public testing::TaskDbTest {
 protected:
  void SetUp() override {
    // The base class opens the database; until it has run, conn() has no connection to return.
    TaskDbTest::SetUp();
    // 1, 2, 8, 9 undated (2 newest, then 8, 9, 1); 3 due 2025-03-10; 4 and 5 due 2025-03-12 (5 newer); 6 due
    // 2025-03-09 in progress, high, for Bob; 7 deleted (due 2025-03-10, older than 3); 8 another owner's; 9
    // another user's; 10 done, low, in project 3, for "bob".
    exec(conn(), R"sql(
      INSERT INTO tasks (id, user_id, owner_key, project_id, title, status, priority, assignee, due_date,
                         review_status, action_type, created_at, deleted_at) VALUES
        (1, 1, 'o', NULL, 't1', 'pending', 'medium', NULL, NULL, 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL),
        (2, 1, 'o', NULL, 't2', 'pending', 'medium', NULL, NULL, 'auto', 'task', '2025-03-05T08:00:00+00:00', NULL),
        (3, 1, 'o', NULL, 't3', 'pending', 'medium', NULL, '2025-03-10', 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL),
        (4, 1, 'o', NULL, 't4', 'pending', 'medium', NULL, '2025-03-12', 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL),
        (5, 1, 'o', NULL, 't5', 'pending', 'medium', NULL, '2025-03-12', 'auto', 'task', '2025-03-02T08:00:00+00:00', NULL),
        (6, 1, 'o', NULL, 't6', 'in_progress', 'high', 'Bob', '2025-03-09', 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL),
        (7, 1, 'o', NULL, 't7', 'pending', 'medium', NULL, '2025-03-10', 'auto', 'task', '2025-02-28T08:00:00+00:00',
         '2025-03-03T08:00:00+00:00'),
        (8, 1, 'p', NULL, 't8', 'pending', 'medium', NULL, NULL, 'auto', 'task', '2025-03-04T08:00:00+00:00', NULL),
        (9, 2, 'o', NULL, 't9', 'pending', 'medium', NULL, NULL, 'auto', 'task', '2025-03-03T08:00:00+00:00', NULL),
        (10, 1, 'o', 3, 't10', 'done', 'low', 'bob', '2025-03-11', 'auto', 'task', '2025-03-01T08:00:00+00:00', NULL);
    )sql");
  }

  // The clock is a member of the base class and so is already constructed when the repository is
  // built from it.
  TaskRepository repo_{clock_};
};

TEST_F(TaskPageTest, UndatedFirstThenByDueDateThenNewest) {
  auto all = repo_.list_page(conn(), {}, 0, 100);
  ASSERT_TRUE(all) << all.error().to_string();
  // The undated tasks come first, by creation date: 2 on 5 March, 8 on the 4th, 9 on the 3rd, 1 on
  // the 1st. Then 6, 3 and 10 follow by due date, and 5 precedes 4 because both are due on 12
  // March and 5 is newer. The done task 10 is listed; only the deleted 7 is missing.
  EXPECT_EQ(ids(all), (std::vector<std::int64_t>{2, 8, 9, 1, 6, 3, 10, 5, 4}));
  EXPECT_EQ(all->total, 9u) << "every live row of every user and owner";
}

TEST_F(TaskPageTest, OneConditionPerFilter) {
  const TaskQuery mine{.user_id = 1, .owner_key = "o"};
  // Works on a copy of `mine`, so each case adds its own filter to the same base and nothing
  // carries over to the next.
  auto with = [&](auto change) {
    TaskQuery q = mine;
    change(q);
    return q;
  };
  const auto march_10 = time::Date{std::chrono::year{2025} / 3 / 10};
  struct Case {
    std::string_view name;
    TaskQuery query;
    std::vector<std::int64_t> expect;
  };
  // Task 10 belongs to "bob", so the filter for "Bob" must leave it out. The undated tasks 1 and 2
  // drop out as soon as either due bound is set. Setting both bounds to 10 March selects that one
  // day; with deleted tasks included, 7 joins it and comes after 3 because it was created earlier.
  const Case kCases[] = {
      {"user and owner", mine, {2, 1, 6, 3, 10, 5, 4}},
      {"user only", TaskQuery{.user_id = 1}, {2, 8, 1, 6, 3, 10, 5, 4}},
      {"owner only", TaskQuery{.owner_key = "o"}, {2, 9, 1, 6, 3, 10, 5, 4}},
      {"status", with([](TaskQuery& q) { q.status = TaskStatus::InProgress; }), {6}},
      {"priority", with([](TaskQuery& q) { q.priority = TaskPriority::Low; }), {10}},
      {"assignee exactly", with([](TaskQuery& q) { q.assignee = "Bob"; }), {6}},
      {"project", with([](TaskQuery& q) { q.project_id = 3; }), {10}},
      {"due before, inclusive", with([&](TaskQuery& q) { q.due_before = march_10; }), {6, 3}},
      {"due after, inclusive", with([&](TaskQuery& q) { q.due_after = march_10; }), {3, 10, 5, 4}},
      {"due on one day", with([&](TaskQuery& q) { q.due_before = q.due_after = march_10; }), {3}},
      {"deleted included", with([&](TaskQuery& q) { q.due_before = q.due_after = march_10; q.include_deleted = true; }),
       {3, 7}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto page = repo_.list_page(conn(), c.query, 0, 100);
    EXPECT_EQ(ids(page), c.expect);
    if (page) {
      // The total equals the number of rows only because every match fits on one page of 100.
      EXPECT_EQ(page->total, c.expect.size());
    }
  }
}

TEST_F(TaskPageTest, FilterValuesAreBoundNotWrittenIntoTheStatement) {
  // Spliced into the statement, the quote would end the literal and the OR would match every row.
  // As bound values both texts are compared whole, and no task has such an owner or assignee.
  auto page = repo_.list_page(conn(), {.owner_key = "o' OR '1'='1", .assignee = "x' OR 1=1 --"}, 0, 100);
  EXPECT_EQ(ids(page), std::vector<std::int64_t>{});
}

TEST_F(TaskPageTest, PagesOfAHundredCountEveryMatch) {
  // Clears the ten fixture tasks so that the ids and totals below come from the generated rows
  // alone.
  exec(conn(), "DELETE FROM tasks");
  // Row i is due i days after 1 January 2025, so due-date order equals id order: 1 is due on 2
  // January and 150 on 31 May.
  exec(conn(), R"sql(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150)
    INSERT INTO tasks (id, user_id, owner_key, title, status, priority, review_status, action_type, due_date,
                       created_at)
    SELECT i, 1, 'o', 't' || i, 'pending', 'medium', 'auto', 'task', date('2025-01-01', '+' || i || ' days'),
           '2025-01-01T00:00:00+00:00' FROM n;
  )sql");
  const TaskQuery mine{.user_id = 1, .owner_key = "o"};
  auto first = repo_.list_page(conn(), mine, 0, 100);
  ASSERT_TRUE(first) << first.error().to_string();
  EXPECT_EQ(first->rows.size(), 100u);
  EXPECT_EQ(first->total, 150u);
  EXPECT_EQ(first->rows.front().id, 1);
  // Pages count from 0, so page 1 skips 100 rows and starts at id 101. The total still covers all
  // 150 matches.
  auto second = repo_.list_page(conn(), mine, 1, 100);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->rows.size(), 50u);
  EXPECT_EQ(second->rows.front().id, 101);
  EXPECT_EQ(second->total, 150u);

  // Page x size past the 64-bit range must not wrap round to an early page.
  for (std::uint64_t page : {std::uint64_t{1} << 62, UINT64_MAX}) {
    SCOPED_TRACE(page);
    // Wrapped to 64 bits, 2^62 x 100 is exactly 0, which would return the first page again, and
    // UINT64_MAX x 100 becomes -100 when read as signed. The result must be an empty page with the
    // total intact.
    auto far = repo_.list_page(conn(), mine, page, 100);
    ASSERT_TRUE(far) << far.error().to_string();
    EXPECT_TRUE(far->rows.empty());
    EXPECT_EQ(far->total, 150u);
  }
}

TEST_F(TaskPageTest, APageSizeOfZeroIsRefused) {
  // A size of zero is an error, not an empty page.
  auto refused = repo_.list_page(conn(), {}, 0, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Validation error: Page size must be at least 1");
}

TEST_F(TaskPageTest, AnUnreadableRowFailsTheWholePage) {
  // Task 4 is last in the listing order, so eight readable rows come before it; the call still
  // returns an error and none of them.
  exec(conn(), "UPDATE tasks SET status = 'finished' WHERE id = 4");
  auto failed = repo_.list_page(conn(), {}, 0, 100);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Database error: Type Error: unexpected value for TaskStatus enum: finished");
}

}  // namespace
}  // namespace orlix::tasks
