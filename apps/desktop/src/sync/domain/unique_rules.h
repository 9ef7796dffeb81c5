// Received rows that meet a local unique rule: a project name the account already uses, a note that already
// has a workout. Every device settles such a meeting the same way, by the objects' sync ids, so they end in the
// same state whatever order the objects arrive in, and no side's object is dropped: the object whose sync id
// sorts later yields (its project name moves on along "name (2)", "name (3)"..., its workout lets go of the
// note and keeps every set). An object never sent (no link yet) always yields, since no other device has seen
// it. Whatever yields is marked in the journal, so the change goes out as an ordinary edit; every device that
// meets the same objects makes the same one, and they agree.
// Runs on the transaction of the received document's apply.
//   auto settled = domain::settle_project_name(conn, scope, own_id, header.object_id, doc.name);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/db/connection.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "sync/domain/entity_links.h"
#include "sync/domain/remote_document.h"

namespace orlix::sync::domain {

// What the received row is stored with; `yielded` when that differs from what it was received with.
template <class Value>
struct Settled {
  Value value;
  bool yielded = false;
};

// The name the received project `object_id` (local row `own_id`, none when new) is stored under in `scope`.
// Starting from `name`, each name on its line that an object with an earlier sync id holds is passed by; the
// first name left is taken, and a local project with a later sync id that holds it moves on along its own line
// (renamed here).
DomainResult<Settled<std::string>> settle_project_name(db::Connection& conn, std::string_view scope,
                                                       std::optional<std::int64_t> own_id,
                                                       std::string_view object_id, const std::string& name);

// The digest of the received `document` of the linked object `link` as this device would store it, without
// writing anything: a project under the name settle_project_name would give it, any other document as received
// (`remote_digest`). A local change is compared against this, so that a device whose own settlement already
// moved the project on further than the sender knew is no conflict.
DomainResult<std::string> settled_digest(db::Connection& conn, std::string_view scope,
                                         const db::sync_entity_link::Model& link, const RemoteDocument& document,
                                         std::string_view remote_digest);

// The note the received workout `object_id` (local row `own_id`) is stored with. When another workout of the
// user already has `note_id`, the later sync id of the two lets go of it (a local one here and now).
DomainResult<Settled<std::optional<std::int64_t>>> settle_workout_note(db::Connection& conn, std::string_view scope,
                                                                       std::int64_t user_id,
                                                                       std::optional<std::int64_t> own_id,
                                                                       std::string_view object_id,
                                                                       std::optional<std::int64_t> note_id);

}  // namespace orlix::sync::domain
