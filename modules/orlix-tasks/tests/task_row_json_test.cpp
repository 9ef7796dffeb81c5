/*
 * Pins the exact JSON text that task_row_json produces for a task row. One test compares whole
 * strings, which fixes the key order, the explicit nulls, the escaping and the time formats. The
 * other goes through the enumeration values and looks only at the fragments that hold them. Both
 * start from minimal_row and change a copy, so a new required field or a changed default in the
 * model shows up in both. The comparison is textual: reordering two keys fails the test even
 * though the JSON would mean the same.
 */
#include "orlix/tasks/task_row_json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace orlix::tasks {
namespace {

using namespace std::chrono_literals;

// Leaves the four enumeration fields to the model's own defaults, which the first golden text
// shows as Pending, Medium, Auto and Task. The day plus 8h and 30min gives 2024-05-01T08:30:00Z.
task::Model minimal_row() {
  return task::Model{.id = 7, .user_id = 1, .title = "Buy milk",
                     .created_at = time::Timestamp(std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 8h + 30min)};
}

TEST(TaskRowJson, GoldenTexts) {
  struct Case {
    const char* name;
    task::Model row;
    const char* expected;
  };
  task::Model full = minimal_row();
  full.note_id = 3;
  full.project_id = 4;
  full.contact_id = 5;
  full.owner_key = "acct-1";
  // The inner quotes check escaping: they must come out as \" in the JSON string.
  full.description = "2 \"bottles\"";
  full.status = TaskStatus::InProgress;
  full.priority = TaskPriority::High;
  full.assignee = "me";
  full.due_date = std::chrono::year{2024} / 5 / 3;
  // 9h + 5min + 250ms is written as 09:05:00.250, with the zero seconds kept.
  full.due_time = time::TimeOfDay{9h + 5min + 250ms};
  full.next_action = "go";
  full.review_status = TaskReviewStatus::Approved;
  full.action_type = TaskActionType::SendSms;
  // The payload is itself JSON text, but it is written as an escaped string and not as a nested
  // object.
  full.action_payload = R"({"to":"+33"})";
  // The offsets cover the fraction widths: 1500us gives .001500 with six digits, 120ms gives .120
  // with three, and whole seconds give no fraction at all.
  full.scheduled_at = full.created_at + 1500us;
  full.source_text = "buy milk";
  // 0.1F has no exact binary form. Widened to double it would print as 0.10000000149..., so the
  // expected 0.1 requires the shortest text for a float.
  full.confidence = 0.1F;
  full.updated_at = full.created_at + 120ms;
  full.completed_at = full.created_at + 1s;
  full.deleted_at = full.created_at + 2s;

  const Case cases[] = {
      {"absent_values_are_null", minimal_row(),
       R"({"id":7,"note_id":null,"project_id":null,"contact_id":null,"user_id":1,"owner_key":null,"title":"Buy milk",)"
       R"("description":null,"status":"Pending","priority":"Medium","assignee":null,"due_date":null,"due_time":null,)"
       R"("next_action":null,"review_status":"Auto","action_type":"Task","action_payload":null,"scheduled_at":null,)"
       R"("source_text":null,"confidence":null,"created_at":"2024-05-01T08:30:00Z","updated_at":null,)"
       R"("completed_at":null,"deleted_at":null})"},
      {"every_value_present", full,
       R"({"id":7,"note_id":3,"project_id":4,"contact_id":5,"user_id":1,"owner_key":"acct-1","title":"Buy milk",)"
       R"("description":"2 \"bottles\"","status":"InProgress","priority":"High","assignee":"me","due_date":"2024-05-03",)"
       R"("due_time":"09:05:00.250","next_action":"go","review_status":"Approved","action_type":"SendSms",)"
       R"("action_payload":"{\"to\":\"+33\"}","scheduled_at":"2024-05-01T08:30:00.001500Z","source_text":"buy milk",)"
       R"("confidence":0.1,"created_at":"2024-05-01T08:30:00Z","updated_at":"2024-05-01T08:30:00.120Z",)"
       R"("completed_at":"2024-05-01T08:30:01Z","deleted_at":"2024-05-01T08:30:02Z"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(task_row_json(c.row), c.expected);
  }
}

TEST(TaskRowJson, EveryEnumerationCaseIsWrittenByItsCaseName) {
  struct Case {
    TaskStatus status;
    TaskPriority priority;
    TaskReviewStatus review;
    TaskActionType action;
    const char* status_and_priority;
    const char* review_and_action;
  };
  // Four rows are enough for every value listed here; priority has three, so Low appears twice.
  // The names are in the code's spelling, InProgress, and not in the in_progress form that the
  // table stores.
  const Case cases[] = {
      {TaskStatus::Pending, TaskPriority::High, TaskReviewStatus::Auto, TaskActionType::Task,
       R"("status":"Pending","priority":"High")", R"("review_status":"Auto","action_type":"Task")"},
      {TaskStatus::InProgress, TaskPriority::Medium, TaskReviewStatus::Pending, TaskActionType::SendEmail,
       R"("status":"InProgress","priority":"Medium")", R"("review_status":"Pending","action_type":"SendEmail")"},
      {TaskStatus::Done, TaskPriority::Low, TaskReviewStatus::Approved, TaskActionType::SendSms,
       R"("status":"Done","priority":"Low")", R"("review_status":"Approved","action_type":"SendSms")"},
      {TaskStatus::Cancelled, TaskPriority::Low, TaskReviewStatus::Rejected, TaskActionType::Reminder,
       R"("status":"Cancelled","priority":"Low")", R"("review_status":"Rejected","action_type":"Reminder")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status_and_priority);
    task::Model row = minimal_row();
    row.status = c.status;
    row.priority = c.priority;
    row.review_status = c.review;
    row.action_type = c.action;
    const std::string text = task_row_json(row);
    // The fragments include the keys because Pending is both a status and a review status; the
    // bare word could match the wrong field.
    EXPECT_NE(text.find(c.status_and_priority), std::string::npos) << text;
    EXPECT_NE(text.find(c.review_and_action), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orlix::tasks
