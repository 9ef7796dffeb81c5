// Erasing the account's encrypted data from the sync service, and with it this device's sync state of the
// account. The erasure is made durable before it starts: `cloud_erasure_pending` is written first, then the
// service is asked to delete the account's data, then the local sync artefacts go; a failure after the mark
// leaves it set, and every later guarded sync run finishes the erasure instead of syncing. The user's notes,
// tasks, recordings and other content stay.
//   if (!engine::is_erasure_confirmation(text)) ...confirmation_required
//   auto erased = engine::erase_cloud_data(context);      // under the account's lock and the operation mutex
// Every step may run more than once for one erasure: each deletes only what exists. Blocks on the network,
// the keyring, the file system and the database: call it from the blocking pool.
#pragma once

#include <cstdint>
#include <string_view>

#include "sync/engine/sync_context.h"
#include "sync/engine/sync_state.h"

namespace orlix::sync::engine {

// True for "DELETE" (upper case), with white space around it allowed.
bool is_erasure_confirmation(std::string_view confirmation);

// In this order, each only after the one before succeeded: the account's encrypted audio transfers (their
// containers and rows, and the recordings' remote-asset columns; the Audio error of the purge), the account's
// bootstrap spool folder (a missing one is fine), its root key and staged key in the keyring, and its sync bookkeeping (outbox, conflicts,
// links and state, the pending mark among them) in one transaction (Database when that fails).
EngineResult<void> wipe_local_sync_data(const SyncContext& context);

// Writes the pending mark (Database, nothing else done, when that fails), asks the service to delete the
// account's data (its Remote error, the mark kept), then wipes the local sync data.
EngineResult<void> erase_cloud_data(const SyncContext& context);

// The command's erasure for the signed-in account: AccountChanged first when the session generation is not
// `expected_generation` (even when nobody is signed in any more), then the frame of open_locked_sync_context
// (not_authenticated, account_changed, sync_busy, ...), then erase_cloud_data under the lock and the mutex.
EngineResult<void> erase_account_cloud_data(const app::AppState& state, std::uint64_t expected_generation);

// Finishes a started erasure in a guarded run, and gives the error the run ends with: Disabled once the
// erasure is complete (no sync takes place), else the failure. Asks for the signed status; with it, deletes
// the account's cloud data (Remote on failure); when this device is not registered, asks again unsigned and
// fails with RecoveryRequired when a realm exists (nothing is deleted), else deletes nothing remotely; any
// other status failure is Remote. Then wipes the local sync data.
SyncEngineError finish_pending_erasure(const SyncContext& context);

}  // namespace orlix::sync::engine
