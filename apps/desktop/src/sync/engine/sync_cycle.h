// The sync cycle: what one run does once the session has read the service status and chosen the root key.
// In order: the local flags; whether this is a bootstrap run (the realm has changes this device never pulled);
// the one-time requeue of every object for a key rotation this device owns; the device's registration, whose
// key epoch the run then uses; the adoption of older owner keys; the outbox preparation; the bootstrap pull;
// the push; the pull; the count of what still waits; the rotation's finalization once nothing waits.
//   auto summary = engine::run_sync_session(context, audio, engine::run_sync_cycle);
// A step's failure ends the cycle with its error; what was committed before stays. A bootstrap that has not
// caught up ends the run early (no push), so that the next run continues it. Blocks on the network, the
// keyring, files and the database: runs inside the run, on the blocking pool.
#pragma once

#include "orlix/sync/realm_records.h"
#include "orlix/sync/root_key.h"
#include "orlix/sync/sync_status_records.h"
#include "sync/engine/sync_context.h"

namespace orlix::sync::engine {

// `audio`: whether the run may upload recordings' audio (user-started runs).
EngineResult<SyncSummary> run_sync_cycle(SyncContext& context, const SyncStatusResponse& status,
                                         const RootKey& root_key, bool audio);

}  // namespace orlix::sync::engine
