// The part of a sync run around its cycle: it asks for the device's
// status, repairs or completes a key rotation this device left half done, refuses to sync when the service or
// the device's standing forbids it, pulls under the old key what reached the service before a revocation
// this device sent (rotation_catch_up.h), chooses the root key, and runs the sync cycle with it.
//   auto summary = engine::run_sync_session(context, /*audio=*/false, cycle);
// The root key lives only for the cycle and is wiped on every path. Blocks on the network, the keyring and the
// database: call it from the blocking pool, inside a run that holds the account's lock and the operation mutex.
#pragma once

#include <functional>

#include "orlix/sync/realm_records.h"
#include "orlix/sync/root_key.h"
#include "orlix/sync/sync_status_records.h"
#include "sync/engine/sync_context.h"

namespace orlix::sync::engine {

// The sync cycle the session runs: the context, the last status fetched, the chosen root key and whether the
// run may upload audio.
using SyncCycle = std::function<EngineResult<SyncSummary>(SyncContext& context, const SyncStatusResponse& status,
                                                          const RootKey& root_key, bool audio)>;

// The cycle's summary, or the first failure: the status call's (device_revoked and recovery_required clear a
// rotation record first), the reconciliation's, Remote TemporarilyUnavailable or DeviceRevoked from the
// status, RecoveryRequired when the device needs recovery outside its own rotation or no root key fits, the
// pull under the old key's, the cycle's own. The summary counts that pull's changes and conflicts too.
EngineResult<SyncSummary> run_sync_session(SyncContext& context, bool audio, const SyncCycle& cycle);

}  // namespace orlix::sync::engine
