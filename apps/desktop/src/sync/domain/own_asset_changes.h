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
// The other way round, a note whose only unsent change is the asset this device uploaded for its recordings
// takes a received revision as it is and sends the asset again on top of it:
//   auto own = domain::own_uploads_over(local, remote_document, link);     // none: the change is the user's
//   ...apply the received revision...;  domain::restore_own_uploads(conn, scope, link.local_id, *own);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "orlix/sync/recording_document.h"
#include "sync/domain/composed_document.h"
#include "sync/domain/remote_document.h"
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

// The assets this device uploaded for a note's recordings, as they stand in its document.
struct OwnUpload {
  std::string recording_sync_id;
  std::string remote_asset_id;
  AudioAssetManifest manifest;
  time::Timestamp updated_at;
};

// The uploads that are all the local note's document `local` (of `link`) holds beyond what the link last
// synced, for a received note `remote`: the local document with the recordings' asset states, assets and
// times of change taken from `remote` is the synced one, and every recording whose asset differs from the
// received one refers to an asset here. None when anything else differs (the user's change), when a
// recording of one side is missing on the other, or when the link knows no synced content.
DomainResult<std::optional<std::vector<OwnUpload>>> own_uploads_over(const ComposedDocument& local,
                                                                     const RemoteDocument& remote,
                                                                     const db::sync_entity_link::Model& link);

// After the received note (local id `note_id`) is applied: each upload is written back into its recording
// ('local_and_remote' with the audio file here, else 'remote_encrypted') and the note is marked changed, so
// that the next run sends it on top of the received revision.
DomainResult<void> restore_own_uploads(db::Connection& conn, std::string_view scope, std::int64_t note_id,
                                       const std::vector<OwnUpload>& uploads);

}  // namespace orlix::sync::domain
