// The task reply record, the task argument records and the enumeration parsers.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "orlix/json/testing/read_case.h"
#include "records/task_inputs.h"
#include "records/task_parsers.h"
#include "records/task_response.h"

namespace orlix::records {
namespace {

using namespace std::chrono_literals;
using json::testing::ReadCase;
using json::testing::read_text;
using json::testing::read_value;
using tasks::TaskActionType;
using tasks::TaskPriority;
using tasks::TaskReviewStatus;
using tasks::TaskStatus;

// Dereferences the parse result unchecked, so the text must be a valid RFC 3339 time; it is meant
// for literals in this test.
time::Timestamp at(std::string_view text) { return *time::parse_rfc3339(text); }

TEST(TaskResponseTest, GoldenList) {
  // Sets few fields in order to show the defaults: priority comes out as "medium" and
  // review_status as "auto". The NaN confidence must become null, since JSON cannot hold it, and
  // the microseconds of created_at must survive as .123456.
  const tasks::task::Model bare{.id = 1, .user_id = 1, .owner_key = "local:default", .title = "Call Alice",
                                .status = TaskStatus::InProgress, .action_type = TaskActionType::SendEmail,
                                .confidence = std::numeric_limits<float>::quiet_NaN(),
                                .created_at = at("2025-03-07T09:30:00.123456Z")};
  // Fills the optional columns too, including ones that must not reach the reply: note_id,
  // source_text, updated_at and deleted_at, besides the owner fields. The scheduled time
  // 10:00+01:00 must come out in UTC as 09:00+00:00, and the half second of completed_at as .500.
  // The action payload is itself JSON but is kept as text, so its quotes are escaped once more in
  // the reply.
  const tasks::task::Model full{
      .id = 2, .note_id = 9, .project_id = 3, .contact_id = 4, .user_id = 1, .owner_key = "auth:x",
      .title = "Send \"the plan\"", .description = "to Bob", .status = TaskStatus::Done,
      .priority = TaskPriority::High, .assignee = "Bob", .due_date = std::chrono::year{2025} / 3 / 10,
      .due_time = time::TimeOfDay{14h + 30min + 250ms}, .next_action = "draft",
      .review_status = TaskReviewStatus::Approved, .action_type = TaskActionType::SendSms,
      .action_payload = R"({"to":"bob"})", .scheduled_at = at("2025-03-10T10:00:00+01:00"), .source_text = "send",
      .confidence = 0.75F, .created_at = at("2025-03-07T09:30:00Z"), .updated_at = at("2025-03-08T00:00:00Z"),
      .completed_at = at("2025-03-08T10:00:00.5Z"), .deleted_at = at("2025-03-09T00:00:00Z")};
  EXPECT_EQ(task_list_ipc_body({task_response(bare), task_response(full)}),
            R"([{"id":1,"title":"Call Alice","description":null,"status":"inprogress","priority":"medium",)"
            R"("assignee":null,"due_date":null,"due_time":null,"confidence":null,"project_id":null,"contact_id":null,)"
            R"("next_action":null,"review_status":"auto","action_type":"sendemail","action_payload":null,)"
            R"("scheduled_at":null,"created_at":"2025-03-07T09:30:00.123456+00:00","completed_at":null},)"
            R"({"id":2,"title":"Send \"the plan\"","description":"to Bob","status":"done","priority":"high",)"
            R"("assignee":"Bob","due_date":"2025-03-10","due_time":"14:30:00.250","confidence":0.75,"project_id":3,)"
            R"("contact_id":4,"next_action":"draft","review_status":"approved","action_type":"sendsms",)"
            R"("action_payload":"{\"to\":\"bob\"}","scheduled_at":"2025-03-10T09:00:00+00:00",)"
            R"("created_at":"2025-03-07T09:30:00+00:00","completed_at":"2025-03-08T10:00:00.500+00:00"}])");
  // No tasks still give a JSON array, not null or an empty text.
  EXPECT_EQ(task_list_ipc_body({}), "[]");
}

// The fraction grows in groups of three digits: none, milliseconds, microseconds or nanoseconds,
// whichever is the shortest that loses nothing. One microsecond therefore needs six digits
// (.000001) and one nanosecond needs nine.
TEST(TaskResponseTest, DueTimesShowTheFewestFractionDigits) {
  struct Case {
    // Held in nanoseconds, the finest unit in the table, so that the coarser literals convert
    // without loss.
    std::chrono::nanoseconds since_midnight;
    std::string_view expect;
  };
  const Case kCases[] = {
      {14h + 30min, "14:30:00"},
      {14h + 30min + 250ms, "14:30:00.250"},
      {14h + 30min + 1us, "14:30:00.000001"},
      {14h + 30min + 1ns, "14:30:00.000000001"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expect);
    // Only due_time is given; the other members of the model take their defaults and do not affect
    // the field under test.
    EXPECT_EQ(task_response({.due_time = time::TimeOfDay{c.since_midnight}}).due_time, std::string(c.expect));
  }
}

// These are the spellings of the reply, which drop the underscore: "inprogress" and "sendemail".
// The parsers below expect "in_progress" and "send_email", so a reply's text cannot in general be
// fed back as an argument.
TEST(TaskResponseTest, EnumerationsAreLowerCaseVariantNames) {
  // Each string gathers the names of one enumeration with a comma after every name, so a single
  // comparison checks all its values and a failure prints the whole list.
  std::string statuses, priorities, reviews, actions;
  for (auto s : {TaskStatus::Pending, TaskStatus::InProgress, TaskStatus::Done, TaskStatus::Cancelled}) {
    statuses += task_response({.status = s}).status + ",";
  }
  for (auto p : {TaskPriority::High, TaskPriority::Medium, TaskPriority::Low}) {
    priorities += task_response({.priority = p}).priority + ",";
  }
  // Pending exists in this enumeration as well as in TaskStatus, and both must give the text
  // "pending".
  for (auto r : {TaskReviewStatus::Auto, TaskReviewStatus::Pending, TaskReviewStatus::Approved,
                 TaskReviewStatus::Rejected}) {
    reviews += task_response({.review_status = r}).review_status + ",";
  }
  for (auto a : {TaskActionType::Task, TaskActionType::SendEmail, TaskActionType::SendSms, TaskActionType::Reminder}) {
    actions += task_response({.action_type = a}).action_type + ",";
  }
  EXPECT_EQ(statuses, "pending,inprogress,done,cancelled,");
  EXPECT_EQ(priorities, "high,medium,low,");
  EXPECT_EQ(reviews, "auto,pending,approved,rejected,");
  EXPECT_EQ(actions, "task,sendemail,sendsms,reminder,");
}

// Letter case is ignored, but nothing else is forgiven: a space before or after the word makes it
// unknown, and so does a missing underscore.
TEST(TaskParsersTest, WholeTextLowerCasedAgainstTheStoredTexts) {
  // One text goes through all four parsers, and each optional holds what that parser should
  // return. An empty one means the text is not a value of that enumeration, so every row also
  // checks that the other parsers turn it down.
  struct Case {
    std::string_view text;
    std::optional<TaskStatus> status;
    std::optional<TaskPriority> priority;
    std::optional<TaskActionType> action_type;
    std::optional<TaskReviewStatus> review_status;
  };
  // "Pending" is the one text here with two results, as a status and as a review status.
  // "inprogress" and "sendemail" are refused although task replies use those spellings.
  const Case kCases[] = {
      {"in_progress", TaskStatus::InProgress, {}, {}, {}},
      {"IN_PROGRESS", TaskStatus::InProgress, {}, {}, {}},
      {"inprogress", {}, {}, {}, {}},
      {" pending", {}, {}, {}, {}},
      {"pending ", {}, {}, {}, {}},
      {"Pending", TaskStatus::Pending, {}, {}, TaskReviewStatus::Pending},
      {"DONE", TaskStatus::Done, {}, {}, {}},
      {"High", {}, TaskPriority::High, {}, {}},
      {"HIGH", {}, TaskPriority::High, {}, {}},
      {"urgent", {}, {}, {}, {}},
      {"Send_Email", {}, {}, TaskActionType::SendEmail, {}},
      {"sendemail", {}, {}, {}, {}},
      {"REMINDER", {}, {}, TaskActionType::Reminder, {}},
      {"approved", {}, {}, {}, TaskReviewStatus::Approved},
      {"", {}, {}, {}, {}},
  };
  for (const Case& c : kCases) {
    // The quotes around the text make the rows with a leading or trailing space, and the empty
    // one, recognisable in the failure output.
    SCOPED_TRACE(std::string("\"") + std::string(c.text) + "\"");
    EXPECT_EQ(tasks::parse_status(c.text), c.status);
    EXPECT_EQ(tasks::parse_priority(c.text), c.priority);
    EXPECT_EQ(tasks::parse_action_type(c.text), c.action_type);
    EXPECT_EQ(tasks::parse_review_status(c.text), c.review_status);
  }
}

// The tail of the expected text when a create request gives nothing but a title. It starts after
// the comma behind the title and includes the closing brace, so a case writes its opening part and
// places this directly behind it. It has to be a macro, because the two parts are joined as
// neighbouring string literals. A new optional field of CreateTaskInput must be added here in its
// place in the key order.
#define CREATE_ABSENT                                                                                             \
  R"("description":null,"priority":null,"assignee":null,"due_date":null,"project_id":null,"contact_id":null,)" \
  R"("next_action":null,"review_status":null,"action_type":null,"action_payload":null,"scheduled_at":null})"

// Each case carries its own reading function, so one fixture covers the create, update and filter
// records. Most cases use read_value; read_text serves for the repeated key, which must be noticed
// while the text is being read. Its error names column 20, where the closing quote of the second
// "title" stands in {"title":"a","title":"b"}.
class TaskInputRead : public ::testing::TestWithParam<ReadCase> {};
// The reader returns one string for either outcome: "ok:" with the record written back as JSON, or
// "err:" with the message. Writing the record back shows what was understood: "HIGH" returns as
// "high", and 10:00+01:00 returns as 09:00+00:00.
TEST_P(TaskInputRead, ReadsAsDeclared) { EXPECT_EQ(GetParam().read(GetParam().input), GetParam().expect); }

// The command arguments are read with the value reader: no positions in the texts.
const ReadCase kInputCases[] = {
    {"create_title_only", read_value<CreateTaskInput>, R"({"title":"Call Alice"})",
     R"(ok:{"title":"Call Alice",)" CREATE_ABSENT},
    {"create_every_field", read_value<CreateTaskInput>,
     R"({"title":"T","description":"D","priority":"HIGH","assignee":"Bob","due_date":"2025-03-10","project_id":3,
         "contact_id":4,"next_action":"N","review_status":"Pending","action_type":"send_sms",
         "action_payload":"{\"to\":1}","scheduled_at":"2025-03-07T10:00:00+01:00"})",
     R"(ok:{"title":"T","description":"D","priority":"high","assignee":"Bob","due_date":"2025-03-10",)"
     R"("project_id":3,"contact_id":4,"next_action":"N","review_status":"pending","action_type":"send_sms",)"
     R"("action_payload":"{\"to\":1}","scheduled_at":"2025-03-07T09:00:00+00:00"})"},
    {"create_array_form", read_value<CreateTaskInput>,
     R"(["T",null,"low",null,"2025-03-10",7,null,null,null,"reminder",null,"2025-03-07T10:00:00Z"])",
     R"(ok:{"title":"T","description":null,"priority":"low","assignee":null,"due_date":"2025-03-10",)"
     R"("project_id":7,"contact_id":null,"next_action":null,"review_status":null,"action_type":"reminder",)"
     R"("action_payload":null,"scheduled_at":"2025-03-07T10:00:00+00:00"})"},
    {"create_short_array", read_value<CreateTaskInput>, R"(["T",null])",
     "err:invalid length 2, expected struct CreateTaskInput with 12 elements"},
    {"create_without_title", read_value<CreateTaskInput>, R"({"description":"D"})", "err:missing field `title`"},
    {"create_project_with_fraction", read_value<CreateTaskInput>, R"({"title":"T","project_id":1.5})",
     "err:invalid type: floating point `1.5`, expected i64"},
    {"create_project_beyond_i64", read_value<CreateTaskInput>, R"({"title":"T","project_id":9223372036854775808})",
     "err:invalid value: integer `9223372036854775808`, expected i64"},
    {"create_project_null_and_unknown_key", read_value<CreateTaskInput>,
     R"({"title":"T","project_id":null,"status":"done","colour":[1,{"a":2}]})", R"(ok:{"title":"T",)" CREATE_ABSENT},
    {"create_unparsable_texts_are_absent", read_value<CreateTaskInput>,
     R"({"title":"T","due_date":"07/03/2025","scheduled_at":"2025-03-07 10:00","priority":"urgent",)"
     R"("action_type":"sendemail","review_status":""})",
     R"(ok:{"title":"T",)" CREATE_ABSENT},
    {"create_date_not_text", read_value<CreateTaskInput>, R"({"title":"T","due_date":20250310})",
     "err:invalid type: integer `20250310`, expected a string"},
    {"create_priority_not_text", read_value<CreateTaskInput>, R"({"title":"T","priority":1})",
     "err:invalid type: integer `1`, expected a string"},
    {"create_neither_object_nor_array", read_value<CreateTaskInput>, R"("T")",
     R"(err:invalid type: string "T", expected struct CreateTaskInput)"},
    {"create_same_key_twice_in_text", read_text<CreateTaskInput>, R"({"title":"a","title":"b"})",
     "err:duplicate field `title` at line 1 column 20"},
    {"update_empty", read_value<UpdateTaskInput>, "{}",
     R"(ok:{"title":null,"description":null,"status":null,"priority":null,"assignee":null,"due_date":null,)"
     R"("project_id":null,"contact_id":null,"next_action":null,"review_status":null,"action_type":null,)"
     R"("action_payload":null,"scheduled_at":null})"},
    {"update_status_and_null_due_date", read_value<UpdateTaskInput>,
     R"({"status":"IN_PROGRESS","due_date":null,"title":"New"})",
     R"(ok:{"title":"New","description":null,"status":"in_progress","priority":null,"assignee":null,)"
     R"("due_date":null,"project_id":null,"contact_id":null,"next_action":null,"review_status":null,)"
     R"("action_type":null,"action_payload":null,"scheduled_at":null})"},
    {"update_short_array", read_value<UpdateTaskInput>, R"([null,null,"done"])",
     "err:invalid length 3, expected struct UpdateTaskInput with 13 elements"},
    {"filter_camel_case_keys", read_value<TaskFilterInput>,
     R"({"status":"DONE","priority":"low","assignee":"Bob","projectId":3,"dueBefore":"2025-03-10",)"
     R"("dueAfter":"2025-03-01"})",
     R"(ok:{"status":"done","priority":"low","assignee":"Bob","projectId":3,"dueBefore":"2025-03-10",)"
     R"("dueAfter":"2025-03-01"})"},
    {"filter_unknown_status_and_snake_case_keys", read_value<TaskFilterInput>,
     R"({"status":"finished","project_id":3,"due_before":"2025-03-10","dueAfter":"March"})",
     R"(ok:{"status":null,"priority":null,"assignee":null,"projectId":null,"dueBefore":null,"dueAfter":null})"},
    {"filter_array_form", read_value<TaskFilterInput>, R"(["pending",null,null,2,null,"2025-03-01"])",
     R"(ok:{"status":"pending","priority":null,"assignee":null,"projectId":2,"dueBefore":null,)"
     R"("dueAfter":"2025-03-01"})"},
    {"filter_short_array", read_value<TaskFilterInput>, R"([])",
     "err:invalid length 0, expected struct TaskFilterInput with 6 elements"},
};
// The cases share some rules. A text that cannot be parsed counts as absent ("07/03/2025" as a due
// date gives null), but a value of the wrong JSON type is an error (the number 20250310). Unknown
// keys are ignored, so a filter with project_id instead of projectId reads as having no project.
// The array form needs every element, 12 for create, 13 for update and 6 for a filter, with null
// for the absent ones. Project numbers must fit i64, so 9223372036854775808, one above the
// largest, is refused.
INSTANTIATE_TEST_SUITE_P(Tasks, TaskInputRead, ::testing::ValuesIn(kInputCases), json::testing::case_name);

}  // namespace
}  // namespace orlix::records
