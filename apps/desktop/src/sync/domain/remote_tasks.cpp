/*
 * Writes received tasks and projects into the local tables. Both entry points check revision and
 * link kind, branch off for a deletion, build the complete row in a helper, write it, and then use
 * the id from that write for what refers to the row. The helpers report through `how` whether a
 * stored row was found, which decides between update and insert. A deleted task stays as a marked
 * row, while a deleted project is removed from its table.
 */
#include "sync/domain/remote_tasks.h"

#include <utility>

#include "orlix/db/bound_query.h"
#include "sync/domain/composition_rows.h"
#include "sync/domain/document_enums.h"
#include "sync/domain/domain_failures.h"
#include "sync/domain/received_values.h"
#include "sync/domain/row_writes.h"
#include "sync/domain/unique_rules.h"
#include "sync/domain/unresolved_references.h"

namespace orlix::sync::domain {
namespace {

// Rewrites the stored row with only its two times changed, both set to the header's modification
// time. A missing row is a success, so the link can still be recorded at the deletion's revision.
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
  // An object named but not received yet yields a null id, not an error. The task is written with
  // an empty column and apply_remote_task keeps the reference.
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
      // The whole stored row is the starting point, so a column the document does not carry
      // survives the update. project_row differs: it takes over the id alone.
      task = std::move(**stored);
      how = RowWrite::Update;
    }
  }
  auto status = parse_task_status(doc.status);
  auto priority = parse_task_priority(doc.priority);
  auto review = parse_task_review_status(doc.review_status);
  auto action = parse_task_action_type(doc.action_type);
  // One unknown value refuses the whole task. Nothing has been written at this point, as this
  // helper only reads.
  if (!status || !priority || !review || !action) return invalid();
  task.note_id = *note_id;
  task.project_id = *project_id;
  // The owner comes from the arguments, never from the document.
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

// The row the document becomes; `yielded` when its name had to give way to another project's.
DomainResult<db::project::Model> project_row(db::Connection& conn, const ProjectDocument& doc,
                                             const std::optional<db::sync_entity_link::Model>& link,
                                             std::string_view scope, std::string_view object_id,
                                             std::int64_t user_id, RowWrite& how, bool& yielded) {
  // Starts from an empty row, so every project column that must survive an update has to be set
  // below. A stored project hands over nothing but its id.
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
  // An update passes the project's own id along with the name, a new project has none yet and
  // passes nullopt. The name must be settled before the write, since the row stores the settled
  // value, which may differ from doc.name.
  auto name = settle_project_name(conn, scope, how == RowWrite::Update ? std::optional(project.id) : std::nullopt,
                                  object_id, doc.name);
  if (!name) return std::move(name).error();
  yielded = name->yielded;
  project.user_id = user_id;
  project.owner_key = std::string(scope);
  project.name = std::move(name->value);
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
  // Guards the use of local_id below, which would otherwise be looked up among tasks although it
  // belongs to another table.
  if (auto kind = require_link_kind(link, "task"); !kind) return kind;
  if (header.deleted) {
    // Without a link no local row is known for the object, so its deletion succeeds and leaves no
    // trace.
    if (!link) return {};
    if (auto deleted = delete_task(conn, *link, header); !deleted) return deleted;
    return record_synced_link(conn, link, scope, "task", link->local_id, header.object_id, *revision,
                              plaintext_digest);
  }
  if (!doc) return invalid();
  RowWrite how = RowWrite::Insert;
  auto task = task_row(conn, *doc, link, scope, user_id, how);
  if (!task) return std::move(task).error();
  auto task_id = write_row(conn, tasks::task::kMapping, *task, how);
  if (!task_id) return database(std::move(task_id).error());
  // An empty column of a named object is one not received yet.
  if (auto kept = keep_reference(conn, scope, Reference::TaskNote, *task_id,
                                 task->note_id ? std::nullopt : doc->note_sync_id);
      !kept) {
    return kept;
  }
  if (auto kept = keep_reference(conn, scope, Reference::TaskProject, *task_id,
                                 task->project_id ? std::nullopt : doc->project_sync_id);
      !kept) {
    return kept;
  }
  return record_synced_link(conn, link, scope, "task", *task_id, header.object_id, *revision, plaintext_digest);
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
    // Removes the row itself, unlike delete_task. A project already gone matches no row, which SQL
    // does not treat as an error, so the link is still recorded.
    if (auto removed = db::execute_bound(conn, "DELETE FROM projects WHERE id = ?", {db::SqlValue(link->local_id)});
        !removed) {
      return database(std::move(removed).error());
    }
    return record_synced_link(conn, link, scope, "project", link->local_id, header.object_id, *revision,
                              plaintext_digest);
  }
  if (!doc) return invalid();
  RowWrite how = RowWrite::Insert;
  bool yielded = false;
  auto project = project_row(conn, *doc, link, scope, header.object_id, user_id, how, yielded);
  if (!project) return std::move(project).error();
  auto project_id = write_row(conn, db::project::kMapping, *project, how);
  if (!project_id) return database(std::move(project_id).error());
  // The condition joins two exits: a failed link returns its error, and a project that kept its
  // name returns success. Only a project whose name yielded goes on.
  if (auto linked = record_synced_link(conn, link, scope, "project", *project_id, header.object_id, *revision,
                                       plaintext_digest);
      !linked || !yielded) {
    return linked;
  }
  // The row now holds another name than the received document, so it counts as edited here
  // although its link was just recorded at the received revision. The mark comes last because it
  // refers to the project by the local id that link was recorded with.
  return mark_local_edit(conn, scope, "project", *project_id);
}

}  // namespace orlix::sync::domain
