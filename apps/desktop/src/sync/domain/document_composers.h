// Local rows as the sync documents that carry them: compose_document() picks the composer by the link's kind
// and turns a row that is gone or not the account's into a deletion; the composers write one kind each.
// Composing the same rows twice gives the same bytes (keys in fixed order, lists sorted), so a digest tells
// whether anything changed. The only writes are new links: sub-records and referenced rows get their sync
// ids here. Runs on the caller's connection, one query at a time.
//   auto document = domain::compose_document(conn, std::move(link), scope, user_id);
// Errors: Database for a failed query or link; UnsupportedKind for a link of no document kind; Json for a
// stored manifest that does not read; InvalidRemoteObject for a catalogue exercise composed as a document
// and for a set whose exercise row is gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/project.h"
#include "orlix/db/entities/note.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/tasks/task.h"
#include "sync/domain/composition_rows.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// The document of `link`'s entity, or its deletion when the row is gone or belongs elsewhere (a project, task
// or workout needs the user id and the owner key, a note the owner key, an exercise is_custom, the user id
// and the owner key).
DomainResult<ComposedDocument> compose_document(db::Connection& conn, db::sync_entity_link::Model link,
                                                std::string_view account_scope, std::int64_t user_id,
                                                const time::Clock& clock = time::system_clock());

// The kind of a document link text ("project", "note", "task", "workout", "exercise"); none for any other.
std::optional<SyncObjectKind> document_kind(std::string_view kind_text);

// Whether the entity of `kind` and `local_id` exists and is the account's (ownership.h).
DomainResult<bool> entity_belongs(db::Connection& conn, SyncObjectKind kind, std::int64_t local_id,
                                  std::string_view account_scope, std::int64_t user_id);

// Reads the row of a document kind by id and hands `fn` the std::optional of its model type; a failed read is
// Database. `kind` must be a document kind.
template <class Fn>
auto with_entity_row(db::Connection& conn, SyncObjectKind kind, std::int64_t local_id, Fn&& fn)
    -> decltype(fn(std::optional<db::project::Model>())) {
  auto hand_over = [&](auto row) -> decltype(fn(std::optional<db::project::Model>())) {
    if (!row) return SyncDomainError::database(std::move(row).error());
    return fn(*row);
  };
  switch (kind) {
    case SyncObjectKind::Project: return hand_over(rows::project(conn, local_id));
    case SyncObjectKind::Note: return hand_over(rows::note(conn, local_id));
    case SyncObjectKind::Task: return hand_over(rows::task(conn, local_id));
    case SyncObjectKind::Workout: return hand_over(rows::workout(conn, local_id));
    default: return hand_over(rows::exercise(conn, local_id));
  }
}

DomainResult<ComposedDocument> compose_project(const db::project::Model& project,
                                               const db::sync_entity_link::Model& link);
// Only a custom exercise has a document of its own; modified at the current time.
DomainResult<ComposedDocument> compose_exercise(const fitness::exercise::Model& exercise,
                                                const db::sync_entity_link::Model& link,
                                                const time::Clock& clock = time::system_clock());
DomainResult<ComposedDocument> compose_task(db::Connection& conn, const tasks::task::Model& task,
                                            const db::sync_entity_link::Model& link, std::string_view account_scope);
DomainResult<ComposedDocument> compose_note(db::Connection& conn, const db::note::Model& note,
                                            const db::sync_entity_link::Model& link, std::string_view account_scope);
DomainResult<ComposedDocument> compose_workout(db::Connection& conn, const fitness::workout_session::Model& workout,
                                               const db::sync_entity_link::Model& link,
                                               std::string_view account_scope);

}  // namespace orlix::sync::domain
