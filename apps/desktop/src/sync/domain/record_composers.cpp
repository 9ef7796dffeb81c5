/*
 * Turns stored project, exercise and task rows into the documents that are synced. Each composer
 * takes the object id from the entity's link, writes enum columns as their text keys, and hands
 * the JSON to a shared helper along with a time of modification. A task also has its note and
 * project references translated into sync ids first, and may come out as a deletion instead of a
 * document.
 */
#include "orlix/db/enum_texts.h"
#include "orlix/json/convert.h"
#include "orlix/sync/optional_json.h"
#include "orlix/sync/project_document.h"
#include "orlix/sync/task_document.h"
#include "orlix/sync/exercise_document.h"
#include "sync/domain/document_composers.h"
#include "sync/domain/unresolved_references.h"

namespace orlix::sync::domain {

// The document is filled by position, so the order of values must follow the struct's fields. A
// project never updated since its creation reports its creation time as the time of modification.
DomainResult<ComposedDocument> compose_project(const db::project::Model& p, const db::sync_entity_link::Model& link) {
  const ProjectDocument document{link.object_id, p.name, p.description, std::string(db::enum_text(p.status)),
                                 std::string(db::enum_text(p.health)), p.icon_emoji, p.created_at, p.updated_at,
                                 p.archived_at};
  return written_document(link, SyncObjectKind::Project, json::to_text(document), p.updated_at.value_or(p.created_at));
}

DomainResult<ComposedDocument> compose_exercise(const fitness::exercise::Model& e,
                                                const db::sync_entity_link::Model& link, const time::Clock& clock) {
  // Catalog exercises have no document of their own; they are refused here rather than sent under
  // a custom sync id.
  if (!e.is_custom) return SyncDomainError(SyncDomainError::Kind::InvalidRemoteObject);
  const ExerciseDocument document{std::nullopt, link.object_id, e.name, std::string(db::enum_text(e.category)),
                                  e.equipment, true};
  // The time of composing serves as the time of modification. It is not part of the document's
  // text, so composing an unchanged exercise twice gives the same JSON.
  return written_document(link, SyncObjectKind::Exercise, json::to_text(document), clock.now());
}

DomainResult<ComposedDocument> compose_task(db::Connection& conn, const tasks::task::Model& t,
                                            const db::sync_entity_link::Model& link, std::string_view account_scope) {
  // Both references are resolved before the deletion check, so a failure here also ends the
  // composing of a deleted task.
  auto note_sync_id = composed_reference(conn, account_scope, Reference::TaskNote, t.id, t.note_id);
  if (!note_sync_id) return std::move(note_sync_id).error();
  auto project_sync_id = composed_reference(conn, account_scope, Reference::TaskProject, t.id, t.project_id);
  if (!project_sync_id) return std::move(project_sync_id).error();
  const time::Timestamp modified_at = t.updated_at.value_or(t.created_at);
  // A soft-deleted task keeps its row but yields a deletion, and none of its content is written
  // out.
  if (t.deleted_at) return soft_deleted(link, SyncObjectKind::Task, modified_at, *t.deleted_at);
  // Filled by position as well: two neighbouring fields of the same type, such as status and
  // priority, could be swapped without the compiler noticing.
  const TaskDocument document{link.object_id,
                              std::move(*note_sync_id),
                              std::move(*project_sync_id),
                              t.title,
                              t.description,
                              std::string(db::enum_text(t.status)),
                              std::string(db::enum_text(t.priority)),
                              t.assignee,
                              t.due_date,
                              t.due_time,
                              t.next_action,
                              std::string(db::enum_text(t.review_status)),
                              std::string(db::enum_text(t.action_type)),
                              parse_optional_json(t.action_payload),
                              t.scheduled_at,
                              t.source_text,
                              t.confidence,
                              t.created_at,
                              t.updated_at,
                              t.completed_at,
                              std::nullopt};
  return written_document(link, SyncObjectKind::Task, json::to_text(document), modified_at);
}

}  // namespace orlix::sync::domain
