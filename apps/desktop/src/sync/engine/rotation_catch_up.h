// The last pull under the old key of a rotation this device owns. Until the service takes the revocation,
// other devices (the revoked one too) still push at the old epoch; once it has, it refuses every push at that
// epoch. What arrived between this device's last pull and the revocation is therefore complete once the
// service reports the rotation as this device's, and only the old key opens it: it is pulled and applied
// (or recorded as a conflict the user sees) before the new key replaces the old one, so the re-seal that
// follows builds on it instead of conflicting with a change this device could never open.
//   if (auto caught_up = engine::catch_up_before_key_adoption(context, status); !caught_up) return caught_up.error();
// Blocks on the network, the keyring and the database: call it from the blocking pool, inside the run.
#pragma once

#include "orlix/sync/sync_status_records.h"
#include "sync/engine/remote_pull.h"
#include "sync/engine/sync_context.h"

namespace orlix::sync::engine {

// Does nothing (an empty summary) unless the status reports a rotation this device owns at the recorded epoch
// while the new key is still staged and the root key is another one (the old key). Then pulls every page
// after the stored cursor with the root key at the epoch before the rotation's, until the service has no
// more, and returns what came. The pull's failures (the next run tries again, the old key still in place),
// KeyStore, Database.
EngineResult<PullSummary> catch_up_before_key_adoption(const SyncContext& context, const SyncStatusResponse& status);

}  // namespace orlix::sync::engine
