// The enumeration texts that the front end and the cloud planner send for tasks, read into the task
// enumerations. The whole text is lower-cased (Unicode) and compared with the stored texts ("pending",
// "in_progress", "send_email", ...); no trimming, no prefixes, no other spellings. A text they do not know
// gives no value, which callers treat as an absent field, never as an error.
//   tasks::parse_status("IN_PROGRESS") -> TaskStatus::InProgress;   tasks::parse_status("inprogress") -> none
// Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <string_view>

#include "orlix/tasks/task.h"

namespace orlix::tasks {

std::optional<TaskStatus> parse_status(std::string_view text);
std::optional<TaskPriority> parse_priority(std::string_view text);
std::optional<TaskActionType> parse_action_type(std::string_view text);
std::optional<TaskReviewStatus> parse_review_status(std::string_view text);

}  // namespace orlix::tasks
