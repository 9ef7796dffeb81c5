// The last step of a key rotation this device owns: once every object is pushed under the new key, the
// service is told to make the rotation's key the realm's, and the rotation record goes.
//   if (pending == 0 && status.rotation_owned_by_device) engine::finalize_key_rotation(context, status.key_epoch);
// Blocks on the network, the keyring and the database: call it from the blocking pool, inside the run.
#pragma once

#include <cstdint>

#include "sync/engine/sync_context.h"

namespace orlix::sync::engine {

// POST …/key-rotation/finalize {protocolVersion 1, currentDeviceId, keyEpoch}, signed. The reply must be
// protocol 1 at the same epoch with rotationPending false, else Remote InvalidResponse; any failure is Remote
// and keeps the rotation record. Then the record and the staged key are discarded, the acknowledgement kept.
EngineResult<void> finalize_key_rotation(const SyncContext& context, std::uint32_t key_epoch);

}  // namespace orlix::sync::engine
