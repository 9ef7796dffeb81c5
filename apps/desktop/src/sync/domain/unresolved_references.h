// References a received document makes to objects not received yet. Pages keep their order only within
// themselves, so a note can arrive before its project, a task or a workout before its note. The row's column
// then stays empty, and the reference is kept (table "sync_unresolved_references") until the object arrives:
// its apply fills the column of every row still waiting for it. Meanwhile a document composed of such a row
// names the kept reference, so an empty column never reads as a local edit and is never pushed back.
//   auto project_id = domain::resolve_local_id(conn, scope, "project", doc.project_sync_id);
//   ... write the note ...
//   domain::keep_references(conn, scope, Reference::NoteProject, note_id, *project_id ? none : doc.project_sync_id);
// Every function runs on the caller's connection (inside the apply's transaction where it writes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/db/connection.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// A referring column: the entity kind holding it and the kind it names.
enum class Reference { NoteProject, TaskNote, TaskProject, WorkoutNote };

// After the referring row `local_id` was written from a received document: `unresolved` (the sync id it
// names and no local row has yet) is kept for it, or, without one, what was kept for it goes.
DomainResult<void> keep_reference(db::Connection& conn, std::string_view account_scope, Reference reference,
                                  std::int64_t local_id, const std::optional<std::string>& unresolved);

// Whether any row waits for the object `object_id`.
DomainResult<bool> references_wait_for(db::Connection& conn, std::string_view account_scope,
                                       std::string_view object_id);

// After the object `object_id` of `kind` ("project" or "note") was applied as local row `local_id`: every row
// still waiting for it in a column that names that kind, and whose column is empty, gets it (a workout only
// when no other workout holds the note: unique_rules.h decides), and nothing waits for it there any more. A
// row that was not in the dirty journal before leaves it again, since it now holds what it was received with.
// With no `local_id` (the object arrived deleted) those waiting references are dropped. A reference in a
// column naming the other kind stays as it was received: its row's column stays empty.
DomainResult<void> resolve_references_to(db::Connection& conn, std::string_view account_scope, std::int64_t user_id,
                                         std::string_view object_id, std::string_view kind,
                                         std::optional<std::int64_t> local_id);

// The sync id a composed document names for the referring column: the linked object's when the column holds
// `referenced_id`, else the kept unresolved reference of row `local_id`, else none.
DomainResult<std::optional<std::string>> composed_reference(db::Connection& conn, std::string_view account_scope,
                                                            Reference reference, std::int64_t local_id,
                                                            std::optional<std::int64_t> referenced_id);

}  // namespace orlix::sync::domain
