#include "records/task_response.h"

#include <utility>

#include "orlix/json/convert.h"

namespace orlix::records {
namespace {

template <class T, class Format>
std::optional<std::string> format_optional(const std::optional<T>& value, Format format) {
  return value ? std::optional<std::string>(format(*value)) : std::nullopt;
}

std::string utc_text(time::Timestamp ts) { return time::format_timestamp(ts, time::UtcDesignator::PlusZero); }

}  // namespace

TaskResponse task_response(tasks::task::Model row) {
  return TaskResponse{
      .id = row.id,
      .title = std::move(row.title),
      .description = std::move(row.description),
      .status = task_reply_text(row.status),
      .priority = task_reply_text(row.priority),
      .assignee = std::move(row.assignee),
      .due_date = format_optional(row.due_date, time::format_date),
      .due_time = format_optional(row.due_time, time::format_time),
      .confidence = row.confidence,
      .project_id = row.project_id,
      .contact_id = row.contact_id,
      .next_action = std::move(row.next_action),
      .review_status = task_reply_text(row.review_status),
      .action_type = task_reply_text(row.action_type),
      .action_payload = std::move(row.action_payload),
      .scheduled_at = format_optional(row.scheduled_at, utc_text),
      .created_at = utc_text(row.created_at),
      .completed_at = format_optional(row.completed_at, utc_text),
  };
}

std::string task_list_ipc_body(const std::vector<TaskResponse>& tasks) { return json::to_text(tasks); }

}  // namespace orlix::records
