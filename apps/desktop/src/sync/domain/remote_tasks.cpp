#include "sync/domain/remote_tasks.h"

#include <utility>

#include "orlix/db/bound_query.h"
#include "sync/domain/composition_rows.h"
#include "sync/domain/document_enums.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/received_values.h"
#include "sync/domain/row_writes.h"

namespace orlix::sync::domain {
namespace {

DomainResult<void> delete_task(db::Connection& conn, const db::sync_entity_link::Model& link,
                               const SyncHeader& header) {
  auto stored = rows::task(conn, link.local_id);
  if (!stored) return database(std::move(stored).error());
  if (!*stored) return {};
  tasks::task::Model task = std::move(**stored);
  task.updated_at = header.modified_at;
  task.deleted_at = header.modified_at;
  if (auto written = write_row(conn, tasks::task::kMapping, task, RowWrite::Update); !written) {
    return database(std::move(written).error());
  }
  return {};
}

// The row the document becomes: the stored one (keeping its id and contact) or a new one.
DomainResult<tasks::task::Model> task_row(db::Connection& conn, const TaskDocument& doc,
                                          const std::optional<db::sync_entity_link::Model>& link,
                                          std::string_view scope, std::int64_t user_id, RowWrite& how) {
  auto note_id = resolve_local_id(conn, scope, "note", doc.note_sync_id);
  if (!note_id) return std::move(note_id).error();
  auto project_id = resolve_local_id(conn, scope, "project", doc.project_sync_id);
  if (!project_id) return std::move(project_id).error();
  tasks::task::Model task;
  how = RowWrite::Insert;
  if (link) {
    auto stored = rows::task(conn, link->local_id);
    if (!stored) return database(std::move(stored).error());
    if (*stored) {
      task = std::move(**stored);
      how = RowWrite::Update;
    }
  }
  auto status = parse_task_status(doc.status);
  auto priority = parse_task_priority(doc.priority);
  auto review = parse_task_review_status(doc.review_status);
  auto action = parse_task_action_type(doc.action_type);
  if (!status || !priority || !review || !action) return invalid();
  task.note_id = *note_id;
  task.project_id = *project_id;
  task.user_id = user_id;
  task.owner_key = std::string(scope);
  task.title = doc.title;
  task.description = doc.description;
  task.status = *status;
  task.priority = *priority;
  task.assignee = doc.assignee;
  task.due_date = doc.due_date;
  task.due_time = doc.due_time;
  task.next_action = doc.next_action;
  task.review_status = *review;
  task.action_type = *action;
  task.action_payload = json_column_text(doc.action_payload);
  task.scheduled_at = doc.scheduled_at;
  task.source_text = doc.source_text;
  task.confidence = doc.confidence;
  task.created_at = doc.created_at;
  task.updated_at = doc.updated_at;
  task.completed_at = doc.completed_at;
  task.deleted_at = doc.deleted_at;
  return task;
}

DomainResult<db::project::Model> project_row(db::Connection& conn, const ProjectDocument& doc,
                                             const std::optional<db::sync_entity_link::Model>& link,
                                             std::string_view scope, std::int64_t user_id, RowWrite& how) {
  db::project::Model project;
  how = RowWrite::Insert;
  if (link) {
    auto stored = rows::project(conn, link->local_id);
    if (!stored) return database(std::move(stored).error());
    if (*stored) {
      project.id = (*stored)->id;
      how = RowWrite::Update;
    }
  }
  auto status = parse_project_status(doc.status);
  auto health = parse_project_health(doc.health);
  if (!status || !health) return invalid();
  project.user_id = user_id;
  project.owner_key = std::string(scope);
  project.name = doc.name;
  project.description = doc.description;
  project.status = *status;
  project.health = *health;
  project.icon_emoji = doc.icon;
  project.created_at = doc.created_at;
  project.updated_at = doc.updated_at;
  project.archived_at = doc.archived_at;
  return project;
}

}  // namespace

DomainResult<void> apply_remote_task(const std::optional<TaskDocument>& doc,
                                     const std::optional<db::sync_entity_link::Model>& link, db::Connection& conn,
                                     std::string_view scope, const SyncHeader& header,
                                     std::string_view plaintext_digest, std::int64_t user_id) {
  auto revision = signed_revision(header);
  if (!revision) return std::move(revision).error();
  if (auto kind = require_link_kind(link, "task"); !kind) return kind;
  if (header.deleted) {
    if (!link) return {};
    if (auto deleted = delete_task(conn, *link, header); !deleted) return deleted;
    return record_synced_link(conn, link, scope, "task", link->local_id, header.object_id, *revision,
                              plaintext_digest);
  }
  if (!doc) return invalid();
  RowWrite how = RowWrite::Insert;
  auto task = task_row(conn, *doc, link, scope, user_id, how);
  if (!task) return std::move(task).error();
  auto stored = write_row(conn, tasks::task::kMapping, *task, how);
  if (!stored) return database(std::move(stored).error());
  return record_synced_link(conn, link, scope, "task", stored->id, header.object_id, *revision, plaintext_digest);
}

DomainResult<void> apply_remote_project(const std::optional<ProjectDocument>& doc,
                                        const std::optional<db::sync_entity_link::Model>& link, db::Connection& conn,
                                        std::string_view scope, const SyncHeader& header,
                                        std::string_view plaintext_digest, std::int64_t user_id) {
  auto revision = signed_revision(header);
  if (!revision) return std::move(revision).error();
  if (auto kind = require_link_kind(link, "project"); !kind) return kind;
  if (header.deleted) {
    if (!link) return {};
    if (auto removed = db::execute_bound(conn, "DELETE FROM projects WHERE id = ?", {db::SqlValue(link->local_id)});
        !removed) {
      return database(std::move(removed).error());
    }
    return record_synced_link(conn, link, scope, "project", link->local_id, header.object_id, *revision,
                              plaintext_digest);
  }
  if (!doc) return invalid();
  RowWrite how = RowWrite::Insert;
  auto project = project_row(conn, *doc, link, scope, user_id, how);
  if (!project) return std::move(project).error();
  auto stored = write_row(conn, db::project::kMapping, *project, how);
  if (!stored) return database(std::move(stored).error());
  return record_synced_link(conn, link, scope, "project", stored->id, header.object_id, *revision,
                            plaintext_digest);
}

}  // namespace orlix::sync::domain
