// The check of each proposed action against the request's capability and the planner's candidates: one row
// per rejection, and what an accepted action carries.
#include "tasks/action_validation.h"

#include <gtest/gtest.h>

#include <string>

#include "orlix/json/convert.h"

namespace orlix::tasks {
namespace {

// The base state of each candidate task. The "without any change" cases depend on these values:
// proposing the title Rapport, priority medium or project 7 changes nothing, so altering one here
// changes what those rows test.
task::Model task_row(std::int64_t id, TaskStatus status) {
  task::Model row;
  row.id = id;
  row.user_id = 1;
  row.owner_key = "local:default";
  row.title = "Rapport";
  row.status = status;
  row.priority = TaskPriority::Medium;
  row.due_date = std::chrono::year{2025} / 3 / 10;
  row.project_id = 7;
  return row;
}

// One task for each status, ids 1 to 4, so that a case picks its starting status by id. Ids 99 for
// tasks and 11 for sets are left free for the "unknown" cases.
ActionCandidateMaps candidates() {
  ActionCandidateMaps maps;
  for (const auto& [id, status] : {std::pair{1, TaskStatus::Pending}, std::pair{2, TaskStatus::Done},
                                   std::pair{3, TaskStatus::Cancelled}, std::pair{4, TaskStatus::InProgress}}) {
    maps.tasks[id] = TaskCandidate{.row = task_row(id, status), .target_label = "Rapport", .record_fingerprint = "f"};
  }
  // The starting values for the set cases: 8 reps and 80 kg. A proposal of 80.00001 kg is measured
  // against this weight and counts as no change.
  maps.sets[10] = WorkoutSetCandidate{.target_label = "Squat · 01/03", .record_fingerprint = "s", .reps = 8,
                                      .weight_kg = 80.0F};
  // Project 7 is where the tasks already are, 8 is a real move, and 9, absent here, is the unknown
  // one.
  maps.projects = {7, 8};
  return maps;
}

// "ok" or the rejection, for the proposal read from JSON and the request text.
std::string check(std::string_view proposal, std::string_view request) {
  // Goes through the same JSON reading as a backend proposal. A text that cannot be read gets its
  // own prefix, so a typing slip in a case is not mistaken for a rejection.
  auto proposed = json::from_text<CloudProposedAction>(proposal);
  if (!proposed) return "unreadable: " + proposed.error().to_string();
  // The candidates are built anew for each call, so no case can affect the next.
  auto accepted = validate_action(std::move(*proposed), candidates(), ActionRequestCapability::from_request(request));
  return accepted ? "ok" : accepted.error().text();
}

TEST(ValidateAction, OneRowPerRejection) {
  // Exactly the longest reason allowed: with one more "r" the 201 characters are refused, while
  // the 200 alone pass.
  const std::string r200(200, 'r');
  struct Case {
    const char* request;
    std::string proposal;
    std::string expect;
  };
  // In most rows the request grants the kind, so that the check under test is the one that
  // answers. "set weight to 2000,5 kg" even names the proposed number, which leaves only the range
  // to refuse it; 2000 kg and 10000 reps are the highest values accepted. Numbers are matched with
  // a small tolerance: 82.50005 passes for the requested 82,5, while 95 for a requested 90 does
  // not. A proposal with one unrequested field is refused whole, even when its other field was
  // asked for.
  const Case cases[] = {
      {"mark the task as done", R"({"kind":"archive_task","reason":"x"})",
       "archive_task was not authorized by the user's request"},
      {"mark the task as done", R"({"kind":"delete_task","task_id":1,"reason":"x"})",
       "delete_task was not authorized by the user's request"},
      {"mark the task as done", R"({"kind":"complete_task","task_id":1,"reason":"   "})", "invalid reason"},
      {"mark the task as done", R"({"kind":"complete_task","task_id":1,"reason":")" + r200 + R"(r"})",
       "invalid reason"},
      {"mark the task as done", R"({"kind":"complete_task","task_id":1,"reason":")" + r200 + R"("})", "ok"},
      {"mark the task as done", R"({"kind":"complete_task","task_id":1,"reason":"a\u0085b"})", "invalid reason"},
      {"mark the task as done", R"({"kind":"complete_task","reason":"x"})", "complete_task without a task id"},
      {"mark the task as done", R"({"kind":"complete_task","task_id":99,"reason":"x"})",
       "complete_task on unknown task #99"},
      {"mark the task as done", R"({"kind":"complete_task","task_id":1,"title":"t","reason":"x"})",
       "complete_task with unrelated fields"},
      {"mark the task as done", R"({"kind":"complete_task","task_id":2,"reason":"x"})",
       "complete_task is not valid for task #2"},
      {"mark the task as done", R"({"kind":"complete_task","task_id":4,"reason":"x"})", "ok"},
      {"reopen the task", R"({"kind":"reopen_task","task_id":1,"reason":"x"})", "reopen_task is not valid for task #1"},
      {"delete the task", R"({"kind":"delete_task","task_id":3,"reason":"x"})", "ok"},
      {"rename the task", R"({"kind":"update_task","reason":"x"})", "update_task without a task id"},
      {"rename the task", R"({"kind":"update_task","task_id":99,"reason":"x"})", "update_task on unknown task #99"},
      {"rename the task", R"({"kind":"update_task","task_id":1,"reps":3,"reason":"x"})",
       "update_task with workout fields"},
      {"rename the task", R"({"kind":"update_task","task_id":1,"title":"  ","reason":"x"})",
       "update_task #1 with an empty title"},
      {"rename the task Budget", R"({"kind":"update_task","task_id":1,"title":"Budget\n2","reason":"x"})",
       "update_task #1 with an invalid title"},
      {"rename the task Budget 2025", R"({"kind":"update_task","task_id":1,"title":"Budget 2026","reason":"x"})",
       "update_task #1 with a title not present in the request"},
      {"rename the task Budget 2025", R"({"kind":"update_task","task_id":1,"title":" Budget 2025 ","reason":"x"})",
       "ok"},
      {"rename the task rapport", R"({"kind":"update_task","task_id":1,"title":"Rapport","reason":"x"})",
       "update_task #1 without any change"},
      {"set the status to done", R"({"kind":"update_task","task_id":1,"status":"finished","reason":"x"})",
       "update_task #1 with an invalid status"},
      {"set the status to done", R"({"kind":"update_task","task_id":1,"status":"cancelled","reason":"x"})",
       "update_task #1 with a status not requested by the user"},
      {"set the status to pending", R"({"kind":"update_task","task_id":1,"status":"pending","reason":"x"})",
       "update_task #1 with an invalid status transition"},
      {"set the priority to high", R"({"kind":"update_task","task_id":1,"priority":"top","reason":"x"})",
       "update_task #1 with an invalid priority"},
      {"set the priority to high", R"({"kind":"update_task","task_id":1,"priority":"low","reason":"x"})",
       "update_task #1 with a priority not requested by the user"},
      {"set the priority to medium", R"({"kind":"update_task","task_id":1,"priority":"medium","reason":"x"})",
       "update_task #1 without any change"},
      {"change the deadline", R"({"kind":"update_task","task_id":1,"due_date":"soon","reason":"x"})",
       "update_task #1 with an invalid due date"},
      {"set the priority to high",
       R"({"kind":"update_task","task_id":1,"priority":"high","due_date":"2025-03-11","reason":"x"})",
       "update_task #1 with an unrequested due date"},
      {"set the priority to high", R"({"kind":"update_task","task_id":1,"priority":"high","project_id":8,"reason":"x"})",
       "update_task #1 with an unrequested project"},
      {"move the task to project Apollo", R"({"kind":"update_task","task_id":1,"project_id":9,"reason":"x"})",
       "update_task #1 with an unknown project"},
      {"move the task to project Apollo", R"({"kind":"update_task","task_id":1,"project_id":7,"reason":"x"})",
       "update_task #1 without any change"},
      {"move the task to project Apollo", R"({"kind":"update_task","task_id":1,"project_id":8,"reason":"x"})", "ok"},
      {"set weight to 90 kg", R"({"kind":"update_workout_set","weight_kg":90,"reason":"x"})",
       "update_workout_set without a set id"},
      {"set weight to 90 kg", R"({"kind":"update_workout_set","set_id":11,"weight_kg":90,"reason":"x"})",
       "update_workout_set on unknown set #11"},
      {"set weight to 90 kg", R"({"kind":"update_workout_set","set_id":10,"task_id":1,"weight_kg":90,"reason":"x"})",
       "update_workout_set #10 with task fields"},
      {"set weight to 90 kg", R"({"kind":"update_workout_set","set_id":10,"reason":"x"})",
       "update_workout_set #10 without any change"},
      {"set reps to 10", R"({"kind":"update_workout_set","set_id":10,"weight_kg":90,"reason":"x"})",
       "update_workout_set #10 with an unrequested weight"},
      {"set weight to 90 kg", R"({"kind":"update_workout_set","set_id":10,"reps":10,"reason":"x"})",
       "update_workout_set #10 with unrequested reps"},
      {"set weight to 2000,5 kg", R"({"kind":"update_workout_set","set_id":10,"weight_kg":2000.5,"reason":"x"})",
       "update_workout_set #10 with an invalid weight"},
      {"set weight to 2000 kg", R"({"kind":"update_workout_set","set_id":10,"weight_kg":2000,"reason":"x"})", "ok"},
      {"set reps to 0", R"({"kind":"update_workout_set","set_id":10,"reps":0,"reason":"x"})",
       "update_workout_set #10 with invalid reps"},
      {"set reps to 10001", R"({"kind":"update_workout_set","set_id":10,"reps":10001,"reason":"x"})",
       "update_workout_set #10 with invalid reps"},
      {"set reps to 10000", R"({"kind":"update_workout_set","set_id":10,"reps":10000,"reason":"x"})", "ok"},
      {"set reps to -1", R"({"kind":"update_workout_set","set_id":10,"reps":-1,"reason":"x"})",
       "update_workout_set #10 with invalid reps"},
      {"set weight to 90 kg", R"({"kind":"update_workout_set","set_id":10,"weight_kg":95,"reason":"x"})",
       "update_workout_set #10 with a value not present in the request"},
      {"set weight to 82,5 kg", R"({"kind":"update_workout_set","set_id":10,"weight_kg":82.50005,"reason":"x"})",
       "ok"},
      {"set weight to 80 kg", R"({"kind":"update_workout_set","set_id":10,"weight_kg":80.00001,"reason":"x"})",
       "update_workout_set #10 without any effective change"},
  };
  for (const auto& c : cases) {
    // Many rows share a request, so the proposal is needed as well to tell which one failed.
    SCOPED_TRACE(std::string(c.request) + " / " + c.proposal);
    EXPECT_EQ(check(c.proposal, c.request), c.expect);
  }
}

TEST(ValidateAction, AnAcceptedActionCarriesTheTargetsState) {
  // Padded title and reason and a capitalised priority, to show which of them are tidied on the
  // way through: the texts are trimmed, the priority is not rewritten.
  auto proposed = json::from_text<CloudProposedAction>(
      R"({"kind":"update_task","task_id":1,"title":" Budget 2025 ","priority":"HIGH","reason":"  asked  "})");
  ASSERT_TRUE(proposed);
  // The request has to grant both changes; with only the rename in it, the priority would sink the
  // whole action.
  auto accepted = validate_action(
      std::move(*proposed), candidates(),
      ActionRequestCapability::from_request("rename the task Budget 2025 and set the priority to high"));
  ASSERT_TRUE(accepted) << accepted.error().text();
  // The proposal has no id of its own, so this one is assigned during validation; the test checks
  // its length and not its value.
  EXPECT_EQ(accepted->action_id.size(), 36u);
  EXPECT_EQ(accepted->title, "Budget 2025");
  // Case does not matter for acceptance, but the spelling is kept, so later code that reads this
  // field has to accept "HIGH" as well as "high".
  EXPECT_EQ(accepted->priority, "HIGH") << "as the planner wrote it";
  EXPECT_EQ(accepted->reason, "asked");
  // Fingerprint and row are copied from the candidate and not from the proposal. They record the
  // task as it was at planning time, which is what an apply needs to notice a later change.
  EXPECT_EQ(accepted->record_fingerprint, "f");
  // The whole row is compared, due date and project included, and it still has the old title: the
  // proposed values stay in the action's own fields.
  EXPECT_EQ(accepted->task_precondition, task_row(1, TaskStatus::Pending));

  auto set = json::from_text<CloudProposedAction>(R"({"kind":"update_workout_set","set_id":10,"reps":10,"reason":"r"})");
  ASSERT_TRUE(set);
  auto changed = validate_action(std::move(*set), candidates(), ActionRequestCapability::from_request("set reps to 10"));
  ASSERT_TRUE(changed) << changed.error().text();
  EXPECT_EQ(changed->target_label, "Squat · 01/03");
  // A set action leaves the task fields empty, so code that handles both kinds must not count on a
  // task id or row being present.
  EXPECT_FALSE(changed->task_precondition.has_value());
  EXPECT_FALSE(changed->task_id.has_value());
}

}  // namespace
}  // namespace orlix::tasks
