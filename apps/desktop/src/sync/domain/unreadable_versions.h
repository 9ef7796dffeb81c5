// A version of an object on the service that no key of this device opens: sealed under a key epoch before
// the current one, as a change another device pushed while a rotation began. No device of the current key
// can read it, so the device that holds a version of that object at least as far sends its own again,
// sealed under its key, on top of it: its local change (which would otherwise meet the unreadable version at
// every push, with nothing for anyone to decide), or, with nothing unsent, the very revision that could not
// be read, synced here (this device is as good as its author: it holds that revision's document). A device
// that never held that version, or holds a later one, has nothing to send; an object with an open conflict
// is the user's to decide.
//   auto queued = domain::queue_over_unreadable_version(conn, scope, header.object_id, header.kind, revision, clock);
// Runs on the caller's connection, as a savepoint of the caller's transaction.
#pragma once

#include <cstdint>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/sync/protocol.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// Queues the object `object_id` of `kind` again on top of the unreadable `revision` when this device holds a
// version at least as far; the link then takes `revision` as its synced revision. True when it was queued.
DomainResult<bool> queue_over_unreadable_version(db::Connection& conn, std::string_view account_scope,
                                                 std::string_view object_id, SyncObjectKind kind,
                                                 std::int64_t revision, const time::Clock& clock);

}  // namespace orlix::sync::domain
