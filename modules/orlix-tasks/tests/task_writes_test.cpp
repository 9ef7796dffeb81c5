// Creating, updating and soft-deleting tasks through the repository, with its refusals and log lines.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "orlix/core/testing/log_capture.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/transaction.h"
#include "orlix/tasks/repository/task_repo.h"
#include "task_db_fixture.h"

namespace orlix::tasks {
namespace {

using namespace std::chrono_literals;
using log::testing::LogCapture;

// The scope most calls below use. It is a string_view, so it is copied into a std::string where a
// record's owner_key is built or compared.
constexpr std::string_view kOwner = "local:default";
constexpr std::int64_t kUser = 1;

// Reduces a result to one string, so that successes and refusals fit in the same table of expected
// texts. The value of a successful result is dropped; tests that need it keep the result itself.
// The auto parameter lets it take results with different value types.
std::string outcome(const auto& result) { return result ? "ok" : result.error().to_string(); }

class TaskWritesTest : public testing::TaskDbTest {
 protected:
  // A new task of kUser under kOwner; fails the test when it cannot be stored.
  task::Model create(NewTask task = {.title = "Call Alice"}) {
    auto created = repo_.create_with_owner(conn(), task, kOwner, kUser);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a Model. The empty Model below keeps a failed create from being
    // dereferenced.
    EXPECT_TRUE(created) << created.error().to_string();
    return created ? *created : task::Model{};
  }
  // A task moved to done by update_existing, a minute later.
  task::Model done(const task::Model& row) {
    // Moves time first, so that the completion time differs from created_at and a mix-up of the
    // two would show.
    clock_.advance(1min);
    auto updated = repo_.update_existing(conn(), row, {.status = TaskStatus::Done});
    EXPECT_TRUE(updated) << updated.error().to_string();
    return updated ? *updated : row;
  }

  // Declared before repo_, so the capture is in place when the repository is constructed and is
  // destroyed after it. Each test has its own, which is why exact message lists can be compared.
  LogCapture logs_{"orlix_tasks::repository::task_repo"};
  // Shares the fixture's clock, so a test can compare stored times with clock_.now() for equality.
  TaskRepository repo_{clock_};
};

// Blank titles are judged by what is left besides whitespace, but a title that passes is stored
// exactly as given, with its surrounding spaces and tab.
TEST_F(TaskWritesTest, ANewTaskIsPendingWithDefaultsAndAnUntrimmedTitle) {
  const task::Model row = create({.title = "  Call Alice \t"});
  EXPECT_GT(row.id, 0);
  EXPECT_EQ(row.title, "  Call Alice \t");
  EXPECT_EQ(row.status, TaskStatus::Pending);
  EXPECT_EQ(row.priority, TaskPriority::Medium);
  EXPECT_EQ(row.review_status, TaskReviewStatus::Auto);
  EXPECT_EQ(row.action_type, TaskActionType::Task);
  EXPECT_EQ(row.user_id, kUser);
  EXPECT_EQ(row.owner_key, std::string(kOwner));
  EXPECT_EQ(row.created_at, clock_.now());
  EXPECT_FALSE(row.updated_at || row.completed_at || row.deleted_at);
  // Reads the row back from the table, so the returned record cannot differ from what was stored.
  EXPECT_EQ(raw_row(row.id), row);
  // Compares the full list of messages, so a second line for the same write would fail too.
  EXPECT_EQ(logs_.messages(), std::vector<std::string>{"Task created task_id=" + std::to_string(row.id)});
}

TEST_F(TaskWritesTest, ANewTaskKeepsEveryGivenField) {
  const NewTask given{.title = "Mail the plan", .description = "to Bob", .note_id = 4, .project_id = 5,
                      .contact_id = 6, .assignee = "Bob", .next_action = "draft", .action_payload = R"({"to":"bob"})",
                      .source_text = "mail bob the plan", .confidence = 0.75F,
                      .due_date = std::chrono::year{2025} / 3 / 10, .due_time = time::TimeOfDay{14h + 30min},
                      .scheduled_at = *time::parse_rfc3339("2025-03-10T09:00:00Z"), .priority = TaskPriority::High,
                      .review_status = TaskReviewStatus::Pending, .action_type = TaskActionType::SendEmail};
  const task::Model row = create(given);
  // The id is taken from the result because the database assigns it. The status is Pending
  // although nothing in the input names one, and the update, completion and deletion times stay
  // empty.
  EXPECT_EQ(row, (task::Model{.id = row.id, .note_id = 4, .project_id = 5, .contact_id = 6, .user_id = kUser,
                              .owner_key = std::string(kOwner), .title = "Mail the plan", .description = "to Bob",
                              .status = TaskStatus::Pending, .priority = TaskPriority::High, .assignee = "Bob",
                              .due_date = given.due_date, .due_time = given.due_time, .next_action = "draft",
                              .review_status = TaskReviewStatus::Pending, .action_type = TaskActionType::SendEmail,
                              .action_payload = given.action_payload, .scheduled_at = given.scheduled_at,
                              .source_text = "mail bob the plan", .confidence = 0.75F, .created_at = clock_.now()}));
}

TEST_F(TaskWritesTest, ABlankTitleIsRefusedAndNothingIsWritten) {
  // The last title ends in U+00A0, the no-break space. It takes two bytes in UTF-8, so a check
  // that looks at single ASCII bytes would take it for visible text.
  for (std::string_view title : {"", " \t  ", "\n\u00A0"}) {
    SCOPED_TRACE(title);
    EXPECT_EQ(outcome(repo_.create_with_owner(conn(), {.title = std::string(title)}, kOwner, kUser)),
              "Validation error: Title cannot be empty");
  }
  // The refusal comes before any write, so there is neither a row nor a log line to undo.
  EXPECT_EQ(row_count(), 0);
  EXPECT_TRUE(logs_.messages().empty());
}

// Counted in characters, the limit every syncing device's decoder applies: a longer title could never be sent.
TEST_F(TaskWritesTest, ATitleLongerThanADeviceTakesIsRefused) {
  std::string longest;
  // Each of these characters takes two bytes in UTF-8. With the limit of 10000 the title is 20000
  // bytes long and must still be accepted, which a check on std::string::size() would get wrong.
  for (std::size_t i = 0; i < kMaxTaskTitleChars; ++i) longest += "\u00E9";
  const struct {
    std::string_view name;
    std::string title;
    std::string_view expect;
  } kCases[] = {
      {"one character over", std::string(kMaxTaskTitleChars + 1, 'x'),
       "Validation error: Title cannot be longer than 10000 characters"},
      {"at the limit in two-byte characters", longest, "ok"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(repo_.create_with_owner(conn(), {.title = c.title}, kOwner, kUser)), c.expect);
  }
  // Only the title at the limit was stored.
  EXPECT_EQ(row_count(), 1);
}

TEST_F(TaskWritesTest, UpdateExistingWritesTheChangesAndStampsTheTimes) {
  const task::Model row = create();
  // An hour passes so that the stamps checked below cannot be mistaken for created_at.
  clock_.advance(1h);
  auto updated = repo_.update_existing(conn(), row,
                                       {.title = "Call Alice back", .status = TaskStatus::Done,
                                        .due_date = std::chrono::year{2025} / 4 / 1});
  ASSERT_TRUE(updated) << updated.error().to_string();
  EXPECT_EQ(updated->title, "Call Alice back");
  EXPECT_EQ(updated->status, TaskStatus::Done);
  EXPECT_EQ(updated->due_date, std::chrono::year{2025} / 4 / 1);
  EXPECT_EQ(updated->priority, TaskPriority::Medium) << "an absent field stays as it is";
  EXPECT_EQ(updated->updated_at, clock_.now());
  // Moving to Done sets completed_at from the same clock reading as updated_at.
  EXPECT_EQ(updated->completed_at, clock_.now());
  EXPECT_EQ(raw_row(row.id), *updated);
  EXPECT_EQ(logs_.count("Task updated task_id=" + std::to_string(row.id)), 1u);

  clock_.advance(1h);
  // Passes the row returned by the first update, not `row`. The transition is judged on the record
  // handed in, and `row` still says Pending, so Pending to Pending would be refused.
  auto reopened = repo_.update_existing(conn(), *updated, {.status = TaskStatus::Pending});
  ASSERT_TRUE(reopened) << reopened.error().to_string();
  EXPECT_EQ(reopened->status, TaskStatus::Pending);
  // This differs from update_if_unchanged, which clears the completion time when a task is
  // reopened.
  EXPECT_EQ(reopened->completed_at, updated->completed_at) << "reopening keeps the completion time";
  EXPECT_EQ(reopened->updated_at, clock_.now());
}

TEST_F(TaskWritesTest, UpdateExistingRefusalsWriteNothing) {
  const task::Model row = create();
  task::Model deleted = row;
  // Only the copy in memory is marked as deleted; the stored row stays live. The refusal must
  // therefore come from the record that was passed in.
  deleted.deleted_at = clock_.now();
  task::Model vanished = row;
  // No stored row has this id, so the checks pass and the UPDATE itself matches nothing. That is
  // reported as a database error and not as "Task not found".
  vanished.id = 999;
  struct Case {
    std::string_view name;
    task::Model row;
    TaskChanges changes;
    std::string_view expect;
  };
  // Where two reasons apply, the expected text fixes which one wins: a deleted row is reported as
  // deleted even if its transition is invalid too. The blank title comes with a valid priority to
  // show that a refused change is not written in part.
  const Case kCases[] = {
      {"own status", row, {.status = TaskStatus::Pending}, "Invalid status transition: Pending -> Pending"},
      {"deleted row", deleted, {.title = "x"}, "Task is deleted"},
      {"deleted before the transition check", deleted, {.status = TaskStatus::Pending}, "Task is deleted"},
      {"blank title", row, {.title = " \t", .priority = TaskPriority::High}, "Validation error: Title cannot be empty"},
      {"title over the limit", row, {.title = std::string(kMaxTaskTitleChars + 1, 'x')},
       "Validation error: Title cannot be longer than 10000 characters"},
      {"row gone since it was read", vanished, {.title = "x"}, "Database error: None of the records are updated"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // With the clock moved on, even a stray updated_at stamp would make the stored row differ from
    // `row`.
    clock_.advance(1min);
    EXPECT_EQ(outcome(repo_.update_existing(conn(), c.row, c.changes)), c.expect);
    EXPECT_EQ(raw_row(row.id), row);
  }
  EXPECT_EQ(logs_.count_starting_with("Task updated"), 0u);
}

TEST_F(TaskWritesTest, UpdateIfUnchangedWritesWhileTheRowIsAsRead) {
  const task::Model row = create();
  clock_.advance(1h);
  // The row's updated_at is still NULL here. In SQL a plain `=` between two NULLs is not true, so
  // the guard has to treat NULL and NULL as unchanged for this first update to succeed.
  auto updated = repo_.update_if_unchanged(conn(), kOwner, kUser, row, {.priority = TaskPriority::Low});
  ASSERT_TRUE(updated) << updated.error().to_string();
  EXPECT_EQ(updated->priority, TaskPriority::Low);
  EXPECT_EQ(updated->updated_at, clock_.now());
  EXPECT_EQ(raw_row(row.id), *updated);
  EXPECT_EQ(logs_.count_starting_with("Task updated"), 0u) << "the guarded update writes no log line";

  clock_.advance(1h);
  // The guard needs the latest record. `row` is out of date by now, because the first update gave
  // updated_at a value, and passing it would be a conflict.
  auto again = repo_.update_if_unchanged(conn(), kOwner, kUser, *updated, {.status = TaskStatus::Done});
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(again->completed_at, clock_.now());
}

TEST_F(TaskWritesTest, UpdateIfUnchangedClearsTheCompletionTimeOfAReopenedTask) {
  // Both open states must clear the time. Each pass makes and finishes a task of its own, so the
  // second does not depend on the first.
  for (TaskStatus reopened_as : {TaskStatus::Pending, TaskStatus::InProgress}) {
    SCOPED_TRACE(static_cast<int>(reopened_as));
    const task::Model finished = done(create());
    ASSERT_TRUE(finished.completed_at);
    clock_.advance(1min);
    auto reopened = repo_.update_if_unchanged(conn(), kOwner, kUser, finished, {.status = reopened_as});
    ASSERT_TRUE(reopened) << reopened.error().to_string();
    EXPECT_EQ(reopened->status, reopened_as);
    EXPECT_FALSE(reopened->completed_at);
    EXPECT_EQ(raw_row(finished.id), *reopened);
  }
  // A change without a status leaves the completion time alone.
  const task::Model finished = done(create());
  // Clearing is tied to a status in the change, not to every guarded write on a finished task.
  auto renamed = repo_.update_if_unchanged(conn(), kOwner, kUser, finished, {.title = "Renamed"});
  ASSERT_TRUE(renamed) << renamed.error().to_string();
  EXPECT_EQ(renamed->completed_at, finished.completed_at);
}

TEST_F(TaskWritesTest, UpdateIfUnchangedRefusesARowChangedSinceItWasRead) {
  struct Case {
    std::string_view name;
    TaskChanges elsewhere;  // written by another writer after `read`
  };
  const Case kCases[] = {
      {"title edited elsewhere", {.title = "Edited elsewhere"}},
      {"status moved elsewhere", {.status = TaskStatus::InProgress}},
      {"only updated_at moved (no longer NULL)", {.priority = TaskPriority::High}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new task for each case, so the expected record always has a NULL updated_at and the other
    // writer's update is the only one in between.
    const task::Model fresh = create();  // updated_at is NULL
    clock_.advance(1min);
    auto other = repo_.update_existing(conn(), fresh, c.elsewhere);
    ASSERT_TRUE(other) << other.error().to_string();
    clock_.advance(1min);
    // The description is a field the other writer did not touch, and the write is refused all the
    // same: the conflict is per row, and changes are not merged field by field.
    EXPECT_EQ(outcome(repo_.update_if_unchanged(conn(), kOwner, kUser, fresh, {.description = "mine"})),
              "Task changed after it was read: " + std::to_string(fresh.id));
    // The other writer's version must survive whole, including its updated_at.
    EXPECT_EQ(raw_row(fresh.id), *other) << "nothing changed";
  }
}

TEST_F(TaskWritesTest, UpdateIfUnchangedRefusesRowsOutsideTheCallersScope) {
  const task::Model row = create();
  // The copies below differ from the stored row in one field each. They stand for records a caller
  // might hand in from outside its scope, while the table keeps the one unchanged row.
  task::Model other_owner = row;
  other_owner.owner_key = "auth:someone";
  task::Model no_owner = row;
  no_owner.owner_key.reset();
  task::Model other_user = row;
  other_user.user_id = 2;
  task::Model no_id = row;
  // Zero is a case of its own because the message repeats the id it was given, here 0 and not the
  // id of the stored row.
  no_id.id = 0;
  task::Model deleted = row;
  deleted.deleted_at = clock_.now();
  const std::string not_found = "Task not found: " + std::to_string(row.id);
  struct Case {
    std::string_view name;
    task::Model expected;
    TaskChanges changes;
    std::string expect;
  };
  // Owner, user and a missing owner key all end in the same "not found", which tells the caller
  // nothing about whose row it is. A deleted record inside the scope is named as deleted, so these
  // two refusals must stay distinct.
  const Case kCases[] = {
      {"another owner's row", other_owner, {.title = "x"}, not_found},
      {"a row without owner key", no_owner, {.title = "x"}, not_found},
      {"another user's row", other_user, {.title = "x"}, not_found},
      {"no id", no_id, {.title = "x"}, "Task not found: 0"},
      {"deleted", deleted, {.title = "x"}, "Task is deleted"},
      {"refused move", row, {.status = TaskStatus::Pending}, "Invalid status transition: Pending -> Pending"},
      {"blank title", row, {.title = ""}, "Validation error: Title cannot be empty"},
      {"title over the limit", row, {.title = std::string(kMaxTaskTitleChars + 1, 'x')},
       "Validation error: Title cannot be longer than 10000 characters"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(repo_.update_if_unchanged(conn(), kOwner, kUser, c.expected, c.changes)), c.expect);
    EXPECT_EQ(raw_row(row.id), row);
  }
  // The caller's own scope must match the row too.
  EXPECT_EQ(outcome(repo_.update_if_unchanged(conn(), "auth:someone", kUser, row, {.title = "x"})), not_found);
}

TEST_F(TaskWritesTest, UpdateIfUnchangedOfARowDeletedSinceItWasReadIsAConflict) {
  const task::Model row = create();
  // Deletes the stored row while `row` still has an empty deleted_at. The record looks live, so
  // the refusal comes from the comparison with the table and reads as a conflict, not as "Task is
  // deleted".
  ASSERT_TRUE(repo_.delete_scoped(conn(), kOwner, kUser, row.id));
  EXPECT_EQ(outcome(repo_.update_if_unchanged(conn(), kOwner, kUser, row, {.title = "x"})),
            "Task changed after it was read: " + std::to_string(row.id));
}

TEST_F(TaskWritesTest, DeletingTwiceFailsTheSecondTime) {
  const task::Model row = create();
  clock_.advance(1h);
  auto deleted = repo_.delete_scoped(conn(), kOwner, kUser, row.id);
  ASSERT_TRUE(deleted) << deleted.error().to_string();
  // raw_row still returns the row after its deletion, whereas find_by_id, used at the end of this
  // test, hides it.
  const auto stored = raw_row(row.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->deleted_at, clock_.now());
  EXPECT_FALSE(stored->updated_at) << "deletion touches nothing else";
  EXPECT_EQ(logs_.count("Task soft deleted task_id=" + std::to_string(row.id)), 1u);

  // Time moves again so that a second deletion which overwrote deleted_at would be noticed.
  clock_.advance(1h);
  EXPECT_EQ(outcome(repo_.delete_scoped(conn(), kOwner, kUser, row.id)), "Task not found: " + std::to_string(row.id));
  EXPECT_EQ(raw_row(row.id)->deleted_at, stored->deleted_at);
  EXPECT_EQ(logs_.count_starting_with("Task soft deleted"), 1u);
  auto found = repo_.find_by_id(conn(), kOwner, kUser, row.id);
  // Two levels: the lookup itself succeeds, and the optional inside is empty. A missing row is not
  // an error here, unlike in delete_scoped.
  ASSERT_TRUE(found);
  EXPECT_FALSE(*found);
}

TEST_F(TaskWritesTest, DeleteManyScopedTouchesOnlyLiveRowsOfTheScope) {
  const task::Model a = create();
  const task::Model b = create();
  const task::Model gone = create();
  const task::Model theirs = create();
  ASSERT_TRUE(repo_.delete_scoped(conn(), kOwner, kUser, gone.id));
  // Plain SQL moves the task to another owner, leaving a live row of the same user that only the
  // owner key keeps out of reach.
  auto moved = db::execute_bound(conn(), "UPDATE tasks SET owner_key = 'auth:other' WHERE id = ?",
                                 {db::SqlValue(theirs.id)});
  ASSERT_TRUE(moved);
  // Noted before the clock moves, to prove below that the bulk deletion leaves an earlier deletion
  // time alone.
  const auto gone_at = raw_row(gone.id)->deleted_at;
  clock_.advance(1h);
  // Five ids, of which two qualify: one is already deleted, one belongs to another owner and 999
  // does not exist. The others are skipped without an error, so the count is 2.
  const std::int64_t ids[] = {a.id, b.id, gone.id, theirs.id, 999};
  auto deleted = repo_.delete_many_scoped(conn(), kOwner, kUser, ids);
  ASSERT_TRUE(deleted) << deleted.error().to_string();
  EXPECT_EQ(*deleted, 2u);
  EXPECT_EQ(raw_row(a.id)->deleted_at, clock_.now());
  // The bulk deletion stamps updated_at as well, whereas delete_scoped leaves it empty.
  EXPECT_EQ(raw_row(b.id)->updated_at, clock_.now());
  EXPECT_EQ(raw_row(gone.id)->deleted_at, gone_at);
  EXPECT_FALSE(raw_row(theirs.id)->deleted_at);
  EXPECT_EQ(logs_.count("Tasks soft deleted rows=2"), 1u);
  // An empty list of ids is accepted as a successful call.
  EXPECT_EQ(outcome(repo_.delete_many_scoped(conn(), kOwner, kUser, {})), "ok");
}

TEST_F(TaskWritesTest, ATaskWithoutOwnerKeyIsOutOfEveryScopedReach) {
  // Passing nullopt stores a NULL owner key, which is not the same as an empty one.
  auto orphan = repo_.create_with_owner(conn(), {.title = "Orphan"}, std::nullopt, kUser);
  ASSERT_TRUE(orphan) << orphan.error().to_string();
  EXPECT_FALSE(orphan->owner_key);
  // The empty owner is tried too, because a query that turned NULL into '' would let it match the
  // orphan.
  for (std::string_view owner : {kOwner, std::string_view("")}) {
    SCOPED_TRACE(owner);
    auto found = repo_.find_by_id(conn(), owner, kUser, orphan->id);
    ASSERT_TRUE(found);
    EXPECT_FALSE(*found);
    EXPECT_EQ(outcome(repo_.delete_scoped(conn(), owner, kUser, orphan->id)),
              "Task not found: " + std::to_string(orphan->id));
    EXPECT_EQ(outcome(repo_.update_if_unchanged(conn(), owner, kUser, *orphan, {.title = "x"})),
              "Task not found: " + std::to_string(orphan->id));
  }
  EXPECT_EQ(raw_row(orphan->id), *orphan);

  // A page filtered by owner leaves the orphan out; the same page filtered by user alone, further
  // down, is the one call here that still finds it.
  auto scoped = repo_.list_page(conn(), {.user_id = kUser, .owner_key = std::string(kOwner)}, 0, 100);
  ASSERT_TRUE(scoped);
  EXPECT_EQ(scoped->total, 0u);
  auto unscoped = repo_.list_page(conn(), {.user_id = kUser}, 0, 100);
  ASSERT_TRUE(unscoped);
  ASSERT_EQ(unscoped->rows.size(), 1u);
  EXPECT_EQ(unscoped->rows[0].id, orphan->id);
}

TEST_F(TaskWritesTest, AWriteInATransactionLogsOnlyOnceCommitted) {
  const task::Model row = create();
  const task::Model other = create();
  const std::string id = std::to_string(row.id);
  struct Case {
    std::string_view name;
    // The write is wrapped in a function so that it runs inside the transaction opened later, and
    // can run twice.
    std::function<bool()> write;
    std::string line;
  };
  // The order matters, as every case ends committed: `row` is updated before it is deleted, and
  // the bulk case uses `other` because `row` is gone by then and would not be counted. The create
  // line is only a prefix, since the new id is not known in advance.
  const Case cases[] = {
      {"create", [&] { return bool(repo_.create_with_owner(conn(), {.title = "Call Bob"}, kOwner, kUser)); },
       "Task created task_id="},
      {"update", [&] { return bool(repo_.update_existing(conn(), row, {.title = "Call Carol"})); },
       "Task updated task_id=" + id},
      {"delete", [&] { return bool(repo_.delete_scoped(conn(), kOwner, kUser, row.id)); },
       "Task soft deleted task_id=" + id},
      {"delete many", [&] { return bool(repo_.delete_many_scoped(conn(), kOwner, kUser, std::vector{other.id})); },
       "Tasks soft deleted rows=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rollback comes first, so the row is back in its former state and the same write can
    // succeed again for the commit.
    for (const bool commit : {false, true}) {
      // Counts from a starting point, not from zero, because the two tasks made at the top have
      // already logged "Task created". For the create case the count is 2 before, still 2 after
      // the rollback and 3 after the commit.
      const std::size_t before = logs_.count_starting_with(c.line);
      auto tx = db::Transaction::begin(conn());
      ASSERT_TRUE(tx) << tx.error().to_string();
      ASSERT_TRUE(c.write());
      EXPECT_EQ(logs_.count_starting_with(c.line), before) << "nothing is logged before the commit";
      ASSERT_TRUE(commit ? tx->commit() : tx->rollback());
      EXPECT_EQ(logs_.count_starting_with(c.line), before + (commit ? 1u : 0u))
          << (commit ? "committed" : "rolled back");
    }
  }
}

TEST_F(TaskWritesTest, AFailedWriteIsADatabaseErrorWithoutLogLine) {
  // Created before the triggers exist, since the second one would refuse this insert as well.
  const task::Model row = create();
  db::testing::exec(conn(),
                    "CREATE TRIGGER refuse BEFORE UPDATE ON tasks BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                    "CREATE TRIGGER refuse_insert BEFORE INSERT ON tasks BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  const std::string failures[] = {
      outcome(repo_.create_with_owner(conn(), {.title = "x"}, kOwner, kUser)),
      outcome(repo_.update_existing(conn(), row, {.title = "x"})),
      outcome(repo_.update_if_unchanged(conn(), kOwner, kUser, row, {.title = "x"})),
      outcome(repo_.delete_scoped(conn(), kOwner, kUser, row.id)),
  };
  for (const std::string& failure : failures) {
    EXPECT_TRUE(failure.starts_with("Database error: ")) << failure;
    // Searching from position 1 skips the prefix at the start and finds a second one, so an error
    // wrapped twice on its way up would fail here.
    EXPECT_EQ(failure.find("Database error: ", 1), std::string::npos) << failure;
    EXPECT_NE(failure.find("refused"), std::string::npos) << failure;
  }
  // The one line left is from the create at the top; none of the four refused writes added any.
  EXPECT_EQ(logs_.messages(), std::vector<std::string>{"Task created task_id=" + std::to_string(row.id)});
}

}  // namespace
}  // namespace orlix::tasks
