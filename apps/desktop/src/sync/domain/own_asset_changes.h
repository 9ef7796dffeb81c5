// A change this device makes on its own to its recordings' remote assets, such as forgetting the assets sealed
// under a key it no longer holds when a new key comes, is no edit of the user's: it gives the other devices
// nothing (the owner of the key brings the new asset), so the notes it alters neither go out again nor count as
// unsent content when a received revision arrives. Read the notes before the change, record them after it,
// both inside one transaction with the change, so that no edit of the user's slips in between:
//   auto held = domain::notes_held_with_remote_assets(conn, scope, user_id, clock);
//   ...detach the recordings' remote assets...
//   domain::record_own_asset_change(conn, scope, user_id, *held, clock);
// A note with a change not sent yet (or not yet recorded) is left out and keeps meeting received revisions as
// the user's change it is.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// The links of the account's notes that carry a recording with a remote asset and whose links hold the
// document the notes compose to now, with nothing unsent.
DomainResult<std::vector<db::sync_entity_link::Model>> notes_held_with_remote_assets(db::Connection& conn,
                                                                                   std::string_view scope,
                                                                                   std::int64_t user_id,
                                                                                   const time::Clock& clock);

// Each of `held` records what its note composes to now as its own document, without a new revision; a link
// that moved on meanwhile is left as it is.
DomainResult<void> record_own_asset_change(db::Connection& conn, std::string_view scope, std::int64_t user_id,
                                           const std::vector<db::sync_entity_link::Model>& held,
                                           const time::Clock& clock);

}  // namespace orlix::sync::domain
