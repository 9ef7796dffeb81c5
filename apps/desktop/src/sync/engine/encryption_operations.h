// The operations on this device's key and standing that the front end asks for, for the signed-in account at
// the session generation it saw: switching encrypted sync on and off, the recovery code (reveal, confirm saved,
// import), recovering this device after a revocation and revoking another device.
//   auto code = engine::enable_account_encrypted_sync(app, generation);   // the code to show, or none
//   if (!code) return code.error();                  // account_changed, not_authenticated, sync_busy, ...
// Each checks, in this order: the session generation, the signed-in account (not_authenticated, database),
// the generation again; then takes the account's lock file (sync_busy at once when held elsewhere) and the
// operation mutex, and opens the sync context when the step talks to the service. Everything taken is
// released before the call returns; an enable, import or recovery then queues the activation sync, which takes
// the account's exclusions itself. Key material and code texts are wiped on every path; a code leaves only in
// the result. All block on the keyring, the database and the network: call them from the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/sync/sync_status_records.h"
#include "sync/engine/encrypted_sync_switch.h"
#include "sync/engine/key_change_steps.h"

namespace orlix::app {
struct AppHandle;
}

namespace orlix::sync::engine {

// enable_encrypted_sync for the account; on success the activation sync is queued.
EngineResult<std::optional<std::string>> enable_account_encrypted_sync(app::AppHandle& app,
                                                                       std::uint64_t expected_generation);

// disable_encrypted_sync under the account's exclusions, after one more generation check.
EngineResult<void> disable_account_encrypted_sync(const app::AppState& state, std::uint64_t expected_generation,
                                                  KeyRemoval removal);

// recovery_code_to_reveal, holding only the lock file (it reads the keyring and writes nothing). The caller
// wipes the code once it has written it.
EngineResult<std::string> reveal_account_recovery_code(const app::AppState& state, std::uint64_t expected_generation);

// acknowledge_recovery_code_saved under the account's exclusions.
EngineResult<void> acknowledge_account_recovery_code(const app::AppState& state, std::uint64_t expected_generation);

// import_recovery_code of `typed` for the account; on success the activation sync is queued.
EngineResult<void> import_account_recovery_code(app::AppHandle& app, std::uint64_t expected_generation,
                                                const RecoveryCodeText& typed);

// recover_revoked_device with the key of `typed`. After the first generation check and before the account's
// checks, a code that does not parse is RecoveryCodeMismatch, so a mistyped code changes nothing even midway
// through a recovery. On success the activation sync is queued.
EngineResult<void> recover_revoked_account_device(app::AppHandle& app, std::uint64_t expected_generation,
                                                  const RecoveryCodeText& typed);

// revoke_device_and_rotate_key, whose two inner sync runs go without audio under the exclusions already held;
// "workouts-updated" follows when the second run changed workout data. The id is the page's and would name the
// rotation's target and the revocation's path: anything but a UUID is Remote InvalidResponse before any other
// check. The caller wipes the reply's code once it has written it.
EngineResult<RevokeDeviceReply> revoke_account_device(app::AppHandle& app, std::uint64_t expected_generation,
                                                      std::string_view device_id);

}  // namespace orlix::sync::engine
