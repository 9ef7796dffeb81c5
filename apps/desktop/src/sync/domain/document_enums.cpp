/*
 * Binds the header's exact-match lookup to one stored enumeration per function. The accepted texts
 * come from enum_texts, so a text added there is accepted here without a change.
 */
#include "sync/domain/document_enums.h"

namespace orlix::sync::domain {

Expected<tasks::TaskStatus, SyncDomainError> parse_task_status(std::string_view text) {
  return parse_document_enum<tasks::TaskStatus>(text);
}
Expected<tasks::TaskPriority, SyncDomainError> parse_task_priority(std::string_view text) {
  return parse_document_enum<tasks::TaskPriority>(text);
}
// review_status_from_text in the header forwards here, so both names accept the same texts and
// fail alike.
Expected<tasks::TaskReviewStatus, SyncDomainError> parse_task_review_status(std::string_view text) {
  return parse_document_enum<tasks::TaskReviewStatus>(text);
}
Expected<tasks::TaskActionType, SyncDomainError> parse_task_action_type(std::string_view text) {
  return parse_document_enum<tasks::TaskActionType>(text);
}
Expected<db::ProjectStatus, SyncDomainError> parse_project_status(std::string_view text) {
  return parse_document_enum<db::ProjectStatus>(text);
}
Expected<db::ProjectHealth, SyncDomainError> parse_project_health(std::string_view text) {
  return parse_document_enum<db::ProjectHealth>(text);
}

}  // namespace orlix::sync::domain
