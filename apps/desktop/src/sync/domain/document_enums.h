// The enumerated texts of received task and project documents as the values stored in their tables. Texts
// are compared exactly (no case folding, no trimming); any other text is InvalidRemoteObject.
//   auto status = domain::parse_task_status(doc.status);   // "in_progress" -> TaskStatus::InProgress
// Pure; safe on any thread.
#pragma once

#include <string_view>

#include "orlix/core/expected.h"
#include "orlix/db/entities/project.h"
#include "orlix/tasks/task.h"
#include "sync/domain/sync_domain_error.h"

namespace orlix::sync::domain {

// The value of a stored enumeration whose stored text is exactly `text`; InvalidRemoteObject otherwise.
template <db::StoredEnum E>
Expected<E, SyncDomainError> parse_document_enum(std::string_view text) {
  if (auto value = enum_texts(E{}).find(text)) return *value;
  return SyncDomainError(SyncDomainError::Kind::InvalidRemoteObject);
}

// "pending", "in_progress", "done", "cancelled".
Expected<tasks::TaskStatus, SyncDomainError> parse_task_status(std::string_view text);
// "high", "medium", "low".
Expected<tasks::TaskPriority, SyncDomainError> parse_task_priority(std::string_view text);
// "auto", "pending", "approved", "rejected".
Expected<tasks::TaskReviewStatus, SyncDomainError> parse_task_review_status(std::string_view text);
inline Expected<tasks::TaskReviewStatus, SyncDomainError> review_status_from_text(std::string_view text) {
  return parse_task_review_status(text);
}
// "task", "send_email", "send_sms", "reminder".
Expected<tasks::TaskActionType, SyncDomainError> parse_task_action_type(std::string_view text);
// "active", "on_hold", "completed", "archived".
Expected<db::ProjectStatus, SyncDomainError> parse_project_status(std::string_view text);
// "green", "yellow", "red".
Expected<db::ProjectHealth, SyncDomainError> parse_project_health(std::string_view text);

}  // namespace orlix::sync::domain
