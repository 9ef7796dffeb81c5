// The task commands through the test application's dispatcher: argument and reference errors, status moves,
// the list's filters and bound, the statistics, the reminder that follows each edit (kept in one transaction
// with the task write) and its delivery by the notification scheduler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/testing/log_capture.h"
#include "notifications/notification_scheduler.h"
#include "support/app_database_test.h"
#include "support/room_refusal.h"
#include "tasks/action_apply.h"
#include "tasks/action_planner.h"
#include "tasks/message_draft.h"
#include "tasks/task_edits.h"

namespace orlix::commands {
namespace {

// Tasks are written through the dispatcher, as the front end does it, and the stored rows are read
// back with plain SQL, so a reply and the database can be checked apart from each other.
class TaskCommandsTest : public orlix::testing::AppDatabaseTest {
 protected:
  // Creates a task from the `input` object's JSON text and returns its id (0 on failure).
  std::int64_t create(std::string_view input) {
    // Doubled braces are literal ones to fmt, and the input is pasted in unescaped, so it must be
    // valid JSON itself: {"title":"A"} is sent as {"input":{"title":"A"}}.
    const auto task = ok_value("create_task", fmt::format(R"({{"input":{}}})", input));
    return task.is_object() ? task["id"].get<std::int64_t>() : 0;
  }
  std::string call_on(std::string_view command, std::int64_t id, std::string_view more = "") {
    // `more` is pasted straight after the id and has to bring its own leading comma: id 3 with
    // ,"input":{} becomes {"id":3,"input":{}}.
    return app.call(command, fmt::format(R"({{"id":{}{}}})", id, more));
  }
  // The ids that list_tasks answers for the `filters` JSON text.
  std::vector<std::int64_t> listed(std::string_view filters = "null") {
    std::vector<std::int64_t> ids;
    for (const auto& task : ok_value("list_tasks", fmt::format(R"({{"filters":{}}})", filters))) {
      ids.push_back(task["id"].get<std::int64_t>());
    }
    return ids;
  }
  // The unsent reminders as "task data|title|body|scheduled_at|priority", by id.
  std::string reminders() {
    // GROUP_CONCAT over no rows is NULL, which the outer IFNULL turns into an empty string, so ""
    // means that no reminder waits. The inner one is needed because joining a NULL body would make
    // the whole line NULL.
    return text(
        "SELECT IFNULL(GROUP_CONCAT(line, ';'), '') FROM (SELECT data || '|' || title || '|' || IFNULL(body, '') ||"
        " '|' || scheduled_at || '|' || priority AS line FROM notifications WHERE type = 'task_reminder' AND"
        " sent_at IS NULL ORDER BY id)");
  }
  std::string field(std::int64_t id, std::string_view column) {
    // The column is pasted in as SQL, so a caller may pass an expression that joins several
    // columns into one text.
    return text(fmt::format("SELECT {} FROM tasks WHERE id = {}", column, id));
  }
};

// Has both things a reminder needs, the reminder action type and a time. That time lies before the
// test clock's start of 2025-03-31T10:00, so the reminder is already due when the scheduler runs.
constexpr std::string_view kPayRent =
    R"({"title":"Pay rent","priority":"high","action_type":"reminder","scheduled_at":"2025-03-08T09:00:00Z",)"
    R"("next_action":"Transfer"})";

TEST_F(TaskCommandsTest, RefusalsComeBeforeAnyWrite) {
  // Both projects carry user_id 1 and differ in owner_key only, so it is the owner key that makes
  // project 8 "not found" for this account.
  exec("INSERT INTO projects (id, user_id, owner_key, name) VALUES (7, 1, 'local:default', 'Mine'),"
       " (8, 1, 'auth:other', 'Theirs')");
  struct Case {
    const char* command;
    const char* args;
    const char* expect;  // the whole reply, or its beginning when it ends with "..."
  };
  // Some rows are wrong twice to pin the order of checks. Task 999 with project 999 answers for
  // the project, and with the valid project 7 it gets as far as the missing task. Creating with
  // project 7 and contact 5 likewise passes the project and stops at the contact.
  const Case cases[] = {
      {"complete_task", "{}",
       "err:invalid args `id` for command `complete_task`: command complete_task missing required key id"},
      {"update_task", R"({"id":1})",
       "err:invalid args `input` for command `update_task`: command update_task missing required key input"},
      {"complete_task", R"({"id":1.5})", "err:invalid args `id` for command `complete_task`: ..."},
      {"delete_task", R"({"id":"1"})", "err:invalid args `id` for command `delete_task`: ..."},
      {"create_task", R"({"input":{}})", "err:invalid args `input` for command `create_task`: ..."},
      {"update_task", R"({"id":999,"input":{"project_id":999}})", "err:Project not found"},
      {"update_task", R"({"id":999,"input":{"contact_id":5}})", "err:Contact not found"},
      {"update_task", R"({"id":999,"input":{"project_id":7}})", "err:Task not found: 999"},
      {"create_task", R"({"input":{"title":"X","project_id":8}})", "err:Project not found"},
      {"create_task", R"({"input":{"title":"X","project_id":7,"contact_id":5}})", "err:Contact not found"},
      {"create_task", R"({"input":{"title":" \t "}})", "err:Validation error: Title cannot be empty"},
      {"complete_task", R"({"id":999})", "err:Task not found: 999"},
      {"reopen_task", R"({"id":999})", "err:Task not found: 999"},
      {"delete_task", R"({"id":999})", "err:Task not found: 999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    const std::string reply = app.call(c.command, c.args);
    std::string_view expect = c.expect;
    if (expect.ends_with("...")) {
      // Cuts the three dots off and compares the rest as a prefix, which leaves the wording of the
      // JSON type errors open.
      EXPECT_TRUE(reply.starts_with(expect.substr(0, expect.size() - 3))) << reply;
    } else {
      EXPECT_EQ(reply, expect);
    }
  }
  // Counted after the whole table, so a single row written by any of the refused calls would show.
  EXPECT_EQ(text("SELECT COUNT(*) FROM tasks"), "0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM notifications"), "0");
}

TEST_F(TaskCommandsTest, EachRefusalIsAKindTheCallerCanActOn) {
  using Kind = tasks::TaskFailureKind;
  const app::AppState& state = *app.handle.state;
  const tasks::TaskScope scope = tasks::task_scope_of(state);
  const auto done = create(R"({"title":"Done"})");
  ASSERT_TRUE(tasks::complete_task(conn(), state.clock(), scope, done));
  const auto open = create(R"({"title":"Open"})");
  using orlix::testing::refusal_of;
  // The calls run in order while the table is built, and since each is refused, `done` and `open`
  // keep their status for the later rows. Nobody is signed in throughout, yet the blank request is
  // refused for its text, so that check comes before the one for a session.
  const orlix::testing::RefusalCase<Kind> cases[] = {
      {"unknown project",
       refusal_of(tasks::create_task(conn(), state.clock(), scope, {.title = "X", .project_id = 99})),
       {Kind::NotFound, "Project not found"}},
      {"unknown task", refusal_of(tasks::complete_task(conn(), state.clock(), scope, 999)),
       {Kind::NotFound, "Task not found: 999"}},
      {"blank title", refusal_of(tasks::create_task(conn(), state.clock(), scope, {.title = " "})),
       {Kind::Refused, "Validation error: Title cannot be empty"}},
      {"completed twice", refusal_of(tasks::complete_task(conn(), state.clock(), scope, done)),
       {Kind::Refused, "Task already completed"}},
      {"reopened while pending", refusal_of(tasks::reopen_task(conn(), state.clock(), scope, open)),
       {Kind::Refused, "Invalid status transition: Pending -> Pending"}},
      {"draft without contact", refusal_of(tasks::generate_message_draft(state, open)),
       {Kind::Refused, "Task has no contact attached"}},
      {"empty request", refusal_of(tasks::plan_task_actions(state, "  ", {})),
       {Kind::Refused, "Describe the change you want to make."}},
      {"request while signed out", refusal_of(tasks::plan_task_actions(state, "mark Open as done", {})),
       {Kind::SignInRequired, "Connecte-toi pour utiliser cette action."}},
      {"unreadable selection", refusal_of(tasks::apply_task_actions(app.handle, "plan", {"x"})),
       {Kind::Refused, "The action selection is invalid."}},
  };
  orlix::testing::expect_refusals(cases);
}

TEST_F(TaskCommandsTest, CreateRepliesWithTheStoredTaskAndItsDefaults) {
  // Compares the whole reply, so a renamed, added or reordered field fails here. The time given
  // with "Z" comes back with "+00:00", and created_at is the test clock's start.
  EXPECT_EQ(app.call("create_task", fmt::format(R"({{"input":{}}})", kPayRent)),
            R"(ok:{"id":1,"title":"Pay rent","description":null,"status":"pending","priority":"high",)"
            R"("assignee":null,"due_date":null,"due_time":null,"confidence":null,"project_id":null,)"
            R"("contact_id":null,"next_action":"Transfer","review_status":"auto","action_type":"reminder",)"
            R"("action_payload":null,"scheduled_at":"2025-03-08T09:00:00+00:00",)"
            R"("created_at":"2025-03-31T10:00:00+00:00","completed_at":null})");
  // Neither the unknown priority nor the unreadable due date refuses the task: the first falls
  // back to the default and the second is stored as null.
  const auto plain = ok_value("create_task", R"({"input":{"title":"Plain","priority":"urgent","due_date":"soon"}})");
  EXPECT_EQ(plain["status"], "pending");
  EXPECT_EQ(plain["priority"], "medium") << "an unknown priority is left to the default";
  EXPECT_EQ(plain["review_status"], "auto");
  EXPECT_EQ(plain["action_type"], "task");
  EXPECT_TRUE(plain["due_date"].is_null());
}

TEST_F(TaskCommandsTest, StatusMovesFollowTheRule) {
  const auto a = create(R"({"title":"A"})");
  const auto b = create(R"({"title":"B"})");
  // Naming the status a task already has counts as a move and is refused, not quietly accepted.
  EXPECT_EQ(call_on("update_task", a, R"(,"input":{"status":"pending"})"),
            "err:Invalid status transition: Pending -> Pending");

  // The half second shows how fractions are written: .5 is answered as .500, while whole seconds,
  // as in the later completion, have no fraction at all.
  app.clock.set(*time::parse_rfc3339("2025-04-01T08:00:00.5Z"));
  const auto done = ok_value("complete_task", fmt::format(R"({{"id":{}}})", a));
  EXPECT_EQ(done["status"], "done");
  EXPECT_EQ(done["completed_at"], "2025-04-01T08:00:00.500+00:00");
  EXPECT_EQ(call_on("complete_task", a), "err:Task already completed");

  // A day later, so that the completion kept from April 1 can be told from a new one.
  app.clock.set(*time::parse_rfc3339("2025-04-02T08:00:00Z"));
  const auto reopened = ok_value("reopen_task", fmt::format(R"({{"id":{}}})", a));
  EXPECT_EQ(reopened["status"], "pending");
  EXPECT_EQ(reopened["completed_at"], "2025-04-01T08:00:00.500+00:00") << "a reopened task keeps its completion";
  EXPECT_EQ(call_on("reopen_task", a), "err:Invalid status transition: Pending -> Pending");

  // The status is read without regard to case. From cancelled there is no direct way to done, as
  // the next call shows, although a pending task may go there.
  EXPECT_EQ(ok_value("update_task", fmt::format(R"({{"id":{},"input":{{"status":"CANCELLED"}}}})", b))["status"],
            "cancelled");
  EXPECT_EQ(call_on("complete_task", b), "err:Invalid status transition: Cancelled -> Done");
  // Reaching done through update_task stamps the completion too, and the new time replaces the one
  // kept since the reopening.
  EXPECT_EQ(ok_value("update_task", fmt::format(R"({{"id":{},"input":{{"status":"done"}}}})", a))["completed_at"],
            "2025-04-02T08:00:00+00:00");

  EXPECT_EQ(call_on("delete_task", a), "ok:null");
  // Deleting is not repeatable: the second call finds no task, and neither does an edit.
  EXPECT_EQ(call_on("delete_task", a), fmt::format("err:Task not found: {}", a));
  EXPECT_EQ(call_on("update_task", a, R"(,"input":{"title":"again"})"), fmt::format("err:Task not found: {}", a));
  // The cancelled task stays in the list and in the statistics; only the deleted one is gone from
  // both.
  EXPECT_EQ(listed(), std::vector<std::int64_t>{b});
  EXPECT_EQ(app.call("get_task_stats", "{}"),
            R"(ok:{"pending":0,"in_progress":0,"done":0,"cancelled":1,"overdue":0})");
}

TEST_F(TaskCommandsTest, ListFiltersOrderAndBound) {
  EXPECT_EQ(listed(), std::vector<std::int64_t>{});
  EXPECT_EQ(app.call("get_task_stats", "{}"),
            R"(ok:{"pending":0,"in_progress":0,"done":0,"cancelled":0,"overdue":0})");
  exec("INSERT INTO projects (id, user_id, owner_key, name) VALUES (7, 1, 'local:default', 'Mine')");
  const auto undated = create(R"({"title":"undated","assignee":"Ana"})");
  const auto tenth = create(R"({"title":"tenth","due_date":"2025-03-10","priority":"high","project_id":7})");
  const auto eleventh = create(R"({"title":"eleventh","due_date":"2025-03-11"})");
  const auto yesterday = create(R"({"title":"yesterday","due_date":"2025-03-30"})");
  // Created last but due first, so the order expected below cannot come from the ids.
  const auto closed = create(R"({"title":"closed","due_date":"2025-03-09"})");
  ASSERT_TRUE(app.call("complete_task", fmt::format(R"({{"id":{}}})", closed)).starts_with("ok:"));
  create(R"({"title":"someone else's"})");
  // create() stores the task for the current account, so the row is handed to another owner
  // afterwards. From here on neither the list nor the statistics may include it.
  exec("UPDATE tasks SET owner_key = 'auth:other' WHERE title = 'someone else''s'");

  using Ids = std::vector<std::int64_t>;
  // The undated task leads, then the due dates ascend from March 9 to March 30. Without filters
  // the completed task is listed too.
  EXPECT_EQ(listed(), (Ids{undated, closed, tenth, eleventh, yesterday}));
  EXPECT_EQ(listed("{}"), listed());
  EXPECT_EQ(listed(R"({"status":"DONE"})"), Ids{closed});
  EXPECT_EQ(listed(R"({"status":"finished"})"), listed()) << "an unknown status filters nothing";
  // Both bounds are inclusive, since the same day at either end still finds the task due on it.
  EXPECT_EQ(listed(R"({"dueAfter":"2025-03-10","dueBefore":"2025-03-10"})"), Ids{tenth});
  // An unreadable bound is dropped while the other still applies: "closed", due on March 9, is
  // left out, and so is the task without a date.
  EXPECT_EQ(listed(R"({"dueAfter":"2025-03-10","dueBefore":"tomorrow"})"), (Ids{tenth, eleventh, yesterday}));
  EXPECT_EQ(listed(R"({"priority":"high"})"), Ids{tenth});
  EXPECT_EQ(listed(R"({"projectId":7})"), Ids{tenth});
  EXPECT_EQ(listed(R"({"assignee":"Ana"})"), Ids{undated});
  // Unlike the status, the assignee must match in case.
  EXPECT_EQ(listed(R"({"assignee":"ana"})"), Ids{});
  // Every task but "closed" is open; the three dated before today are overdue.
  EXPECT_EQ(app.call("get_task_stats", "{}"),
            R"(ok:{"pending":4,"in_progress":0,"done":1,"cancelled":0,"overdue":3})");

  // Adds 150 rows to the account's five, so 155 would match and the list has to stop at its bound
  // of 100. They go in by SQL to avoid 150 separate calls.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150)"
       " INSERT INTO tasks (user_id, owner_key, title, created_at) SELECT 1, 'local:default', 'bulk ' || i,"
       " '2025-03-01T00:00:00+00:00' FROM n");
  EXPECT_EQ(listed().size(), 100u);
}

TEST_F(TaskCommandsTest, TheReminderFollowsEveryEdit) {
  // The task_id of 1 relies on this being the first task created in a fresh database.
  const std::string pay_rent =
      R"({"task_id":1}|Reminder: Pay rent|Transfer|2025-03-08T09:00:00+00:00|high)";
  const auto id = create(kPayRent);
  EXPECT_EQ(reminders(), pay_rent);
  const auto plain = create(R"({"title":"Plain","scheduled_at":"2025-03-08T09:00:00Z"})");
  EXPECT_EQ(reminders(), pay_rent) << "a plain task gets no reminder";

  struct Step {
    const char* command;
    const char* more;  // after the id
    std::string expect;
  };
  // The steps build on each other and cannot be reordered: the third sets the priority back to
  // high, which the later rows expect. An empty text means the edit removed the reminder, and a
  // reopening makes it anew from the task's stored fields.
  const Step steps[] = {
      {"update_task", R"(,"input":{"priority":"low"})", R"({"task_id":1}|Reminder: Pay rent|Transfer|)"
                                                         "2025-03-08T09:00:00+00:00|low"},
      {"update_task", R"(,"input":{"action_type":"task"})", ""},
      {"update_task", R"(,"input":{"action_type":"reminder","priority":"high"})", pay_rent},
      {"update_task", R"(,"input":{"status":"cancelled"})", ""},
      {"reopen_task", "", pay_rent},
      {"update_task", R"(,"input":{"status":"in_progress"})", pay_rent},
      {"complete_task", "", ""},
      {"reopen_task", "", pay_rent},
      {"delete_task", "", ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.command) + s.more);
    ASSERT_TRUE(call_on(s.command, id, s.more).starts_with("ok:"));
    EXPECT_EQ(reminders(), s.expect);
  }
  // The doubled braces come out as single ones, so the text equals the stored data of a reminder
  // for the plain task, and none may have appeared during the edits.
  EXPECT_EQ(text(fmt::format("SELECT COUNT(*) FROM notifications WHERE data = '{{\"task_id\":{}}}'", plain)), "0");
}

TEST_F(TaskCommandsTest, AFailedReminderStepLeavesTheTaskAsItWas) {
  const auto id = create(kPayRent);
  // updated_at may be NULL, and joining it as it is would turn the whole text into NULL, so "-"
  // stands in for it.
  const std::string before = field(id, "title || '|' || priority || '|' || IFNULL(updated_at, '-')");
  const std::string reminder = reminders();
  // Fails the insert of a reminder but not a delete. Creating and updating must then undo the task
  // write made in the same transaction.
  exec("CREATE TRIGGER refuse_reminders BEFORE INSERT ON notifications BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  // With the clock moved on, an update that slipped through would leave a different updated_at and
  // show in the comparison.
  app.clock.advance(std::chrono::hours(1));
  // Starts after the setup task was created, so the counts below cover only the two failing
  // commands.
  const app::testing::LogCapture logs;

  const std::string created = app.call("create_task", fmt::format(R"({{"input":{}}})", kPayRent));
  EXPECT_TRUE(created.starts_with("err:Database error: ")) << created;
  EXPECT_NE(created.find("disk full"), std::string::npos) << created;
  EXPECT_EQ(text("SELECT COUNT(*) FROM tasks"), "1") << "no task stored for a failed reply";

  const std::string updated = call_on("update_task", id, R"(,"input":{"title":"Pay the rent","priority":"low"})");
  EXPECT_TRUE(updated.starts_with("err:Database error: ")) << updated;
  EXPECT_EQ(field(id, "title || '|' || priority || '|' || IFNULL(updated_at, '-')"), before);
  EXPECT_EQ(reminders(), reminder) << "the old reminder is back";
  EXPECT_EQ(logs.count_starting_with("Task created"), 0u) << "the rolled-back write is not reported";
  EXPECT_EQ(logs.count_starting_with("Task updated"), 0u);

  // Completing only deletes reminders, so it still works.
  EXPECT_TRUE(call_on("complete_task", id).starts_with("ok:"));
  EXPECT_EQ(reminders(), "");
}

TEST_F(TaskCommandsTest, TheSchedulerDeliversTheReminderOfAnOpenTaskOnly) {
  // Switches off the weekly review and the quiet hours, so that neither an extra notification nor
  // a held-back one disturbs the count of one.
  exec("INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES ('notification_settings',"
       " '{\"weeklyReview\":false,\"quietHoursStart\":null}', '2025-03-01T00:00:00+00:00')");
  create(kPayRent);
  // Due at the same moment as the first, so only its completion can keep it from being shown.
  const auto done_before = create(
      R"({"title":"Water plants","action_type":"reminder","scheduled_at":"2025-03-08T09:00:00Z"})");
  ASSERT_TRUE(call_on("complete_task", done_before).starts_with("ok:"));
  ASSERT_TRUE(notifications::run_notification_tick(app.handle));
  const auto shown = app.fakes.notifier.shown();
  // Has to stop the test on a mismatch, because the lines below index the first element.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Reminder: Pay rent");
  EXPECT_EQ(shown[0].body, "Transfer");
  EXPECT_EQ(reminders(), "") << "delivered, so no longer unsent";
}

}  // namespace
}  // namespace orlix::commands
