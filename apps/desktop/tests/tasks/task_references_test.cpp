// The reference checks and the reminder that follows a task, on a migrated database: the reminder's texts,
// data and priority, when a task stops asking for one, and the sent reminders that are never touched.
#include "tasks/task_references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orlix/core/testing/manual_clock.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/repository/projects.h"
#include "orlix/db/testing/migrated_database.h"
#include "orlix/tasks/repository/task_repo.h"

namespace orlix::tasks {
namespace {

// Calls sync_task_reminder and the ensure_..._exists checks directly on a connection to an
// in-memory copy of a migrated database. SetUp() stores task 42 and reads it back into task_; the
// reminder tests pass that model, or a changed copy of it, to sync() and compare the table as the
// lines that notifications() builds. The changed copies are never saved to the tasks table, so the
// outcome follows the model passed in. kPayRent is the line expected for the unchanged task.
constexpr std::string_view kOwner = "local:default";

class TaskReminderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = db::testing::migrated_memory_copy();
    ASSERT_TRUE(conn) << conn.error().to_string();
    conn_.emplace(std::move(*conn));
    exec("INSERT INTO tasks (id, user_id, owner_key, title, status, priority, action_type, scheduled_at,"
         " next_action, created_at) VALUES (42, 1, 'local:default', 'Pay rent', 'pending', 'high', 'reminder',"
         " '2025-03-08T09:00:00+00:00', 'Transfer', '2025-03-01T08:00:00+00:00')");
    // Reading the row back gives the tests a model as the repository builds it. The condition
    // covers both a failed query and a task that was not found.
    auto row = TaskRepository(clock_).find_by_id(*conn_, kOwner, 1, 42);
    ASSERT_TRUE(row && *row);
    task_ = **row;
  }

  // A failed ASSERT leaves only this helper, not the test that called it, so the test runs on with
  // the failure recorded.
  void exec(std::string_view sql) {
    auto done = conn_->execute_script(sql);
    ASSERT_TRUE(done) << done.error().to_string();
  }

  std::string sync(const task::Model& task) {
    auto synced = sync_task_reminder(*conn_, kOwner, task, 1, clock_);
    return synced ? "ok" : synced.error().text();
  }

  // Every notification row as "title|body|data|scheduled_at|priority|owner|sent", by id.
  std::vector<std::string> notifications() {
    // One NULL would make the whole joined line NULL, so the nullable columns get a visible
    // "<null>", which also keeps a missing body apart from an empty one. The last field is 1 for a
    // sent reminder and 0 for an unsent one.
    auto rows = db::query_rows(*conn_,
                               "SELECT title || '|' || IFNULL(body, '<null>') || '|' || IFNULL(data, '<null>') || '|'"
                               " || IFNULL(scheduled_at, '<null>') || '|' || priority || '|' || owner_key || '|' ||"
                               " (sent_at IS NOT NULL) AS line FROM notifications ORDER BY id",
                               {});
    // ASSERT cannot be used in a function that returns a value, hence EXPECT and the separate test
    // of `rows` below.
    EXPECT_TRUE(rows) << rows.error().to_string();
    std::vector<std::string> lines;
    if (rows) {
      for (const auto& r : *rows) lines.push_back(r.find("line")->as_text());
    }
    return lines;
  }

  std::optional<db::Connection> conn_;
  // The clock stands 25 hours after the task's scheduled_at, so these tests also show that a
  // reminder time in the past still gets a reminder.
  time::testing::ManualClock clock_{*time::parse_rfc3339("2025-03-09T10:00:00Z")};
  task::Model task_;
};

const std::string kPayRent =
    R"(Reminder: Pay rent|Transfer|{"task_id":42}|2025-03-08T09:00:00+00:00|high|local:default|0)";

TEST_F(TaskReminderTest, AQualifyingTaskGetsOneReminderWithItsTextsAndPriority) {
  ASSERT_EQ(sync(task_), "ok");
  EXPECT_EQ(notifications(), std::vector<std::string>{kPayRent});
  ASSERT_EQ(sync(task_), "ok");
  EXPECT_EQ(notifications(), std::vector<std::string>{kPayRent}) << "saved twice, still one unsent reminder";

  struct Case {
    const char* name;
    void (*change)(task::Model&);
    const char* body_and_priority;  // "body|priority"
  };
  // The body comes from the first of these that is set: next action, description, due date with
  // its time if there is one. With none of them it is NULL.
  const Case cases[] = {
      {"medium is normal", [](task::Model& t) { t.priority = TaskPriority::Medium; }, "Transfer|normal"},
      {"low is low", [](task::Model& t) { t.priority = TaskPriority::Low; }, "Transfer|low"},
      {"an empty next action is used",
       [](task::Model& t) {
         // An empty string still counts as set, so the body is empty and "Landlord" is not used.
         t.next_action = "";
         t.description = "Landlord";
       },
       "|high"},
      {"the description without next action",
       [](task::Model& t) {
         t.next_action.reset();
         t.description = "Landlord";
       },
       "Landlord|high"},
      {"due date and time",
       [](task::Model& t) {
         // The stored task has no description, so clearing the next action is enough to reach the
         // due date.
         t.next_action.reset();
         t.due_date = std::chrono::year{2025} / 3 / 10;
         t.due_time = time::TimeOfDay{std::chrono::hours(18)};
       },
       "Due 2025-03-10 18:00:00|high"},
      {"due date alone",
       [](task::Model& t) {
         t.next_action.reset();
         t.due_date = std::chrono::year{2025} / 3 / 10;
       },
       "Due 2025-03-10|high"},
      {"nothing to say", [](task::Model& t) { t.next_action.reset(); }, "<null>|high"},
      {"in progress, scheduled in the past", [](task::Model& t) { t.status = TaskStatus::InProgress; },
       "Transfer|high"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy, so no change carries over to the next. The table does carry
    // over: each sync must replace the reminder of the case before, which the row count of one
    // confirms.
    task::Model task = task_;
    c.change(task);
    ASSERT_EQ(sync(task), "ok");
    const auto rows = notifications();
    ASSERT_EQ(rows.size(), 1u);
    const std::string expected = std::string(c.body_and_priority);
    // Splits at the first bar: "|high" gives an empty body and "high", "Transfer|normal" gives
    // "Transfer" and "normal".
    const auto bar = expected.find('|');
    EXPECT_EQ(rows[0], "Reminder: Pay rent|" + expected.substr(0, bar) +
                           R"(|{"task_id":42}|2025-03-08T09:00:00+00:00|)" + expected.substr(bar + 1) +
                           "|local:default|0");
  }
}

TEST_F(TaskReminderTest, ATaskThatNoLongerQualifiesLosesItsUnsentReminderOnly) {
  // A sent reminder of this task, and an unsent one of another account for the same task id.
  exec(R"(INSERT INTO notifications (user_id, owner_key, type, title, data, priority, channel, sent_at, created_at)
          VALUES (1, 'local:default', 'task_reminder', 'sent', '{"task_id":42}', 'high', 'push',
                  '2025-03-08T09:00:30+00:00', '2025-03-01T00:00:00+00:00'),
                 (1, 'auth:other', 'task_reminder', 'theirs', '{"task_id":42}', 'high', 'push', NULL,
                  '2025-03-01T00:00:00+00:00'))");
  const std::vector<std::string> untouched = {
      R"(sent|<null>|{"task_id":42}|<null>|high|local:default|1)",
      R"(theirs|<null>|{"task_id":42}|<null>|high|auth:other|0)",
  };
  const std::pair<const char*, void (*)(task::Model&)> cases[] = {
      {"a plain task", [](task::Model& t) { t.action_type = TaskActionType::Task; }},
      {"an e-mail task", [](task::Model& t) { t.action_type = TaskActionType::SendEmail; }},
      {"cancelled", [](task::Model& t) { t.status = TaskStatus::Cancelled; }},
      {"done", [](task::Model& t) { t.status = TaskStatus::Done; }},
      {"not scheduled", [](task::Model& t) { t.scheduled_at.reset(); }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    // Each round first creates the reminder again; otherwise, after the first case, there would be
    // nothing left to remove and the check would prove nothing.
    ASSERT_EQ(sync(task_), "ok");
    std::vector<std::string> with_reminder = untouched;
    // The new reminder is inserted after the two fixed rows and gets a higher id, so it comes last
    // in the list.
    with_reminder.push_back(kPayRent);
    EXPECT_EQ(notifications(), with_reminder);
    task::Model task = task_;
    change(task);
    ASSERT_EQ(sync(task), "ok");
    EXPECT_EQ(notifications(), untouched);
  }
}

TEST_F(TaskReminderTest, AFailedStepAnswersTheSharedErrorText) {
  // The trigger makes each insert into notifications fail with "full", which must come through
  // behind the shared prefix.
  exec("CREATE TRIGGER refuse_reminders BEFORE INSERT ON notifications BEGIN SELECT RAISE(ABORT, 'full'); END");
  const std::string failed = sync(task_);
  EXPECT_TRUE(failed.starts_with("Database error: ")) << failed;
  EXPECT_NE(failed.find("full"), std::string::npos) << failed;
}

TEST_F(TaskReminderTest, ReferencesMustBelongToTheOwner) {
  auto mine = db::ProjectRepository(clock_).create(*conn_, 1, kOwner, {.name = "Roadmap"});
  auto theirs = db::ProjectRepository(clock_).create(*conn_, 1, "auth:other", {.name = "Theirs"});
  ASSERT_TRUE(mine && theirs);
  // Contact 6 has the right owner key but another user, while the project "Theirs" has the right
  // user but another owner key. Between them they show that a match on one of the two is not
  // enough.
  exec("INSERT INTO contacts (id, user_id, owner_key, name) VALUES (5, 1, 'local:default', 'Ana'),"
       " (6, 2, 'local:default', 'Bob')");
  const auto project = [&](std::optional<std::int64_t> id) {
    auto checked = ensure_project_exists(*conn_, kOwner, 1, id);
    return checked ? std::string("ok") : checked.error().text();
  };
  const auto contact = [&](std::optional<std::int64_t> id) {
    auto checked = ensure_contact_exists(*conn_, kOwner, 1, id);
    return checked ? std::string("ok") : checked.error().text();
  };
  EXPECT_EQ(project(std::nullopt), "ok");
  EXPECT_EQ(project(mine->id), "ok");
  EXPECT_EQ(project(theirs->id), "Project not found");
  EXPECT_EQ(project(999), "Project not found");
  EXPECT_EQ(contact(std::nullopt), "ok");
  EXPECT_EQ(contact(5), "ok");
  EXPECT_EQ(contact(6), "Contact not found") << "another user's contact";
  // Without the table a lookup can only fail, and that must read as a database error and not as
  // "Contact not found".
  exec("DROP TABLE contacts");
  EXPECT_TRUE(contact(5).starts_with("Database error: ")) << contact(5);
  EXPECT_EQ(contact(std::nullopt), "ok") << "no id, no query";
}

}  // namespace
}  // namespace orlix::tasks
