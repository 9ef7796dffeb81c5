// Received rows that meet a local unique rule: a project name the account already uses, a note that already
// has a workout. Both devices settle such a meeting the same way, by the objects' sync ids, so they end in the
// same state and neither side's object is dropped: the object whose sync id sorts later yields (its project
// name gets a " (2)"-style suffix, its workout lets go of the note and keeps every set). An object never sent
// (no link yet) always yields, since no other device has seen it. Whatever yields is marked in the journal, so
// the change goes out as an ordinary edit; the other device makes the same one, and the two agree.
// Runs on the transaction of the received document's apply.
//   auto settled = domain::settle_project_name(conn, scope, own_id, header.object_id, doc.name);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/db/connection.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// What the received row is stored with; `yielded` when that differs from what it was received with.
template <class Value>
struct Settled {
  Value value;
  bool yielded = false;
};

// The name the received project `object_id` (local row `own_id`, none when new) is stored under in `scope`.
// When another project of the scope has `name`, the later sync id of the two takes the first free name
// "name (n)", n from 2, cut so that it stays within 500 characters; a local project that yields is renamed
// here.
DomainResult<Settled<std::string>> settle_project_name(db::Connection& conn, std::string_view scope,
                                                       std::optional<std::int64_t> own_id,
                                                       std::string_view object_id, const std::string& name);

// The note the received workout `object_id` (local row `own_id`) is stored with. When another workout of the
// user already has `note_id`, the later sync id of the two lets go of it (a local one here and now).
DomainResult<Settled<std::optional<std::int64_t>>> settle_workout_note(db::Connection& conn, std::string_view scope,
                                                                       std::int64_t user_id,
                                                                       std::optional<std::int64_t> own_id,
                                                                       std::string_view object_id,
                                                                       std::optional<std::int64_t> note_id);

}  // namespace orlix::sync::domain
