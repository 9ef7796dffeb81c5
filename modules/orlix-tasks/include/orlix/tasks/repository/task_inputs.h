// What the task repository is asked to write and to list: a new task, the changes to an existing one, and the
// filter of a paged listing with its result.
//   NewTask task{.title = "Call Alice", .due_date = std::chrono::year{2025} / 3 / 10};
//   TaskChanges done{.status = TaskStatus::Done};
//   TaskQuery mine{.user_id = 1, .owner_key = "local:default", .status = TaskStatus::Pending};
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orlix/core/timestamp.h"
#include "orlix/tasks/task.h"

namespace orlix::tasks {

// A task to create. Only the title is required (not blank once white space is trimmed; stored untrimmed). A new
// task is always pending; absent priority, review status and action type mean Medium, Auto and Task.
struct NewTask {
  std::string title;
  std::optional<std::string> description;
  std::optional<std::int64_t> note_id;
  std::optional<std::int64_t> project_id;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> assignee;
  std::optional<std::string> next_action;
  std::optional<std::string> action_payload;
  std::optional<std::string> source_text;
  std::optional<float> confidence;
  std::optional<time::Date> due_date;
  std::optional<time::TimeOfDay> due_time;
  std::optional<time::Timestamp> scheduled_at;
  std::optional<TaskPriority> priority;
  std::optional<TaskReviewStatus> review_status;
  std::optional<TaskActionType> action_type;
};

// Changes to a stored task: a present field replaces its column, an absent one leaves it as it is. No field
// can set a column back to NULL. A present title must not be blank.
struct TaskChanges {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<TaskStatus> status;
  std::optional<TaskPriority> priority;
  std::optional<std::string> assignee;
  std::optional<time::Date> due_date;
  std::optional<time::TimeOfDay> due_time;
  std::optional<std::int64_t> project_id;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> next_action;
  std::optional<TaskReviewStatus> review_status;
  std::optional<TaskActionType> action_type;
  std::optional<std::string> action_payload;
  std::optional<time::Timestamp> scheduled_at;
};

// The filter of a paged listing: each present field adds one condition (equality; `assignee` exact; the due
// dates both inclusive), all joined with AND. Absent user id and owner key list every account's tasks.
struct TaskQuery {
  std::optional<std::int64_t> user_id;
  std::optional<std::string> owner_key;
  std::optional<std::int64_t> project_id;
  std::optional<TaskStatus> status;
  std::optional<TaskPriority> priority;
  std::optional<std::string> assignee;
  std::optional<time::Date> due_before;
  std::optional<time::Date> due_after;
  bool include_deleted = false;
};

// One page of a listing and the number of rows matching the filter on every page.
struct TaskPage {
  std::vector<task::Model> rows;
  std::uint64_t total = 0;
};

}  // namespace orlix::tasks
