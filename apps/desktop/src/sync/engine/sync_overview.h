// The encrypted-sync screen's two reads: the overview of the signed-in account's sync state, and the account's
// devices as the sync service lists them.
//   sync::SyncOverview overview = engine::sync_overview(state);     // never fails
//   auto devices = engine::list_account_devices(state, expected_generation);
// The overview takes no sync lock and may run during a sync run, whose published phase it then shows; every
// read that fails gives a neutral value (false, 0, null) instead of an error. Its status request is unsigned.
// The device list holds the account's lock file and the operation mutex while it asks the service. Both block
// on the database and the network: call them from the blocking pool.
#pragma once

#include <cstdint>
#include <vector>

#include "orlix/sync/device_summary.h"
#include "orlix/sync/sync_overview.h"
#include "sync/engine/sync_state.h"

namespace orlix::app {
class AppState;
}

namespace orlix::sync::engine {

// Signed out (or no access token): the session generation, everything else false, 0 or null, and no database
// read or request. Otherwise the local flags (unusable flags count as a need for recovery and show as the
// remote error "database"), the counts, the stored device id when it reads as a UUID, and the service's status
// of that device asked without a signature (its error's code when it fails). The runtime is the published one
// only when it was published for this account and session generation; otherwise phase idle.
SyncOverview sync_overview(const app::AppState& state);

// The account's devices, unchanged and in order. NotAuthenticated when nobody is signed in, AccountChanged
// when the session generation is not `expected_generation`, SyncBusy while another holder has the account's
// lock file, the context's failure, or the Remote error of the listing (InvalidResponse for a list that fails
// its checks).
EngineResult<std::vector<DeviceSummary>> list_account_devices(const app::AppState& state,
                                                              std::uint64_t expected_generation);

}  // namespace orlix::sync::engine
