// Revoking another device of the account, which moves the account to a new root key at the next epoch that
// the revoked device never learns. Only an account fully in step with the service is rotated (no rotation in
// progress, nothing pending after one sync run, no open conflicts). The new key is staged and the rotation
// recorded before the service hears of it, so an interruption anywhere is finished or undone by the next
// session; only a definitive refusal of the revocation undoes it here.
//   auto reply = engine::revoke_device_and_rotate_key(context, target_id, check, run);
//   reply->recovery_code;   // the new key's code, for the user to save
// Blocks on the network, the keyring and the database: call it from the blocking pool under the account's
// lock and the operation mutex, which `run` (the inner sync run) does not take again. The new key and its
// code text are wiped on every path; the code leaves only inside the reply.
#pragma once

#include <string_view>

#include "orlix/sync/sync_status_records.h"
#include "sync/engine/key_change_steps.h"

namespace orlix::sync::engine {

// CannotRevokeCurrentDevice for this device's own id; RotationNotReady for a rotation already recorded, open
// conflicts or pending changes after the first run, a pending rotation or the last epoch at the service; the
// device list's, the run's and the status' failures; KeyStore; AccountChanged from `check` (a rotation
// already recorded is discarded first); the revocation's refusal (a definitive one discards the rotation); the
// registration's failure under the new key. A failing second run is reported in the reply, not as an error.
// `revoked_device_id` must already read as a UUID.
EngineResult<RevokeDeviceReply> revoke_device_and_rotate_key(SyncContext& context, std::string_view revoked_device_id,
                                                             const SessionCheck& check, const InnerSyncRun& run);

}  // namespace orlix::sync::engine
