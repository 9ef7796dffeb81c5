// A synced task. Written compactly with all 21 keys in declared order and absent values as null, so that equal
// rows give equal bytes; `actionPayload` is a json::Value, written with its object keys in ascending order.
// Status, priority, review status and action type stay texts here; the decoder checks them. Reading takes
// the keys by name and skips unknown keys; it must be one JSON object. The task's contact and user ids are
// not synced.
//   Result<TaskDocument> t = json::from_text<TaskDocument>(plaintext);
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"

namespace orlix::sync {

struct TaskDocument {
  std::string sync_id;
  std::optional<std::string> note_sync_id;
  std::optional<std::string> project_sync_id;
  std::string title;
  std::optional<std::string> description;
  std::string status;    // "pending", "in_progress", "done", "cancelled"
  std::string priority;  // "high", "medium", "low"
  std::optional<std::string> assignee;
  std::optional<time::Date> due_date;
  std::optional<time::TimeOfDay> due_time;
  std::optional<std::string> next_action;
  std::string review_status;  // "auto", "pending", "approved", "rejected"
  std::string action_type;    // "task", "send_email", "send_sms", "reminder"
  std::optional<json::Value> action_payload;
  std::optional<time::Timestamp> scheduled_at;
  std::optional<std::string> source_text;
  std::optional<float> confidence;
  time::Timestamp created_at;
  std::optional<time::Timestamp> updated_at;
  std::optional<time::Timestamp> completed_at;
  std::optional<time::Timestamp> deleted_at;  // a deleted task travels as a tombstone, so written as null
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::TaskDocument> {
  using T = sync::TaskDocument;
  static constexpr std::string_view name = "TaskDocument";
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      required("syncId", &T::sync_id),
      optional("noteSyncId", &T::note_sync_id),
      optional("projectSyncId", &T::project_sync_id),
      required("title", &T::title),
      optional("description", &T::description),
      required("status", &T::status),
      required("priority", &T::priority),
      optional("assignee", &T::assignee),
      optional("dueDate", &T::due_date),
      optional("dueTime", &T::due_time),
      optional("nextAction", &T::next_action),
      required("reviewStatus", &T::review_status),
      required("actionType", &T::action_type),
      optional("actionPayload", &T::action_payload),
      optional("scheduledAt", &T::scheduled_at),
      optional("sourceText", &T::source_text),
      optional("confidence", &T::confidence),
      required("createdAt", &T::created_at),
      optional("updatedAt", &T::updated_at),
      optional("completedAt", &T::completed_at),
      optional("deletedAt", &T::deleted_at),
  };
};

}  // namespace orlix::json
