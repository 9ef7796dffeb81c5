// Whether a recording's audio has moved on to a new asset that the service's copy of the note refers to: the
// condition for deleting the asset it replaced. Read on the caller's connection, one query at a time.
//   auto moved_on = domain::new_asset_acknowledged(conn, scope, user_id, replaced.recording_id, replaced.asset_id);
#pragma once

#include <cstdint>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// True when the account's recording `recording_id` refers to a remote asset other than `replaced_asset_id`
// and a note listing it composes to the document its link last synced (so the service holds that document,
// with the new asset). False while the recording has no other asset, or no such note is synced with it.
DomainResult<bool> new_asset_acknowledged(db::Connection& conn, std::string_view scope, std::int64_t user_id,
                                          std::int64_t recording_id, std::string_view replaced_asset_id,
                                          const time::Clock& clock = time::system_clock());

}  // namespace orlix::sync::domain
