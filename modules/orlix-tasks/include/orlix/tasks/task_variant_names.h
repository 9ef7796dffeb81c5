// The variant name of each value of the task enumerations ("InProgress", "SendEmail"), as opposed to the
// stored texts of task.h ("in_progress", "send_email"). The refused-transition error shows these names, the
// record-state text of a row writes them, and the task replies write them in lower case ("inprogress").
#pragma once

#include <string_view>

#include "orlix/tasks/task.h"

namespace orlix::tasks {

constexpr std::string_view variant_name(TaskStatus v) {
  switch (v) {
    case TaskStatus::Pending: return "Pending";
    case TaskStatus::InProgress: return "InProgress";
    case TaskStatus::Done: return "Done";
    case TaskStatus::Cancelled: return "Cancelled";
  }
  return {};
}

constexpr std::string_view variant_name(TaskPriority v) {
  switch (v) {
    case TaskPriority::High: return "High";
    case TaskPriority::Medium: return "Medium";
    case TaskPriority::Low: return "Low";
  }
  return {};
}

constexpr std::string_view variant_name(TaskActionType v) {
  switch (v) {
    case TaskActionType::Task: return "Task";
    case TaskActionType::SendEmail: return "SendEmail";
    case TaskActionType::SendSms: return "SendSms";
    case TaskActionType::Reminder: return "Reminder";
  }
  return {};
}

constexpr std::string_view variant_name(TaskReviewStatus v) {
  switch (v) {
    case TaskReviewStatus::Auto: return "Auto";
    case TaskReviewStatus::Pending: return "Pending";
    case TaskReviewStatus::Approved: return "Approved";
    case TaskReviewStatus::Rejected: return "Rejected";
  }
  return {};
}

}  // namespace orlix::tasks
