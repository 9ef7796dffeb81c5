// Registering this device at the sync service under the realm's key epoch, with the commitment of the root key
// at that epoch, and the name it shows under in device lists.
//   auto registered = engine::register_device(context.client, key, epoch);       // every sync run
//   if (!registered) return engine::map_recovery_registration_error(registered.error());  // a user's key
// A reply that does not match the request (another epoch, a negative cursor, another device, a device not
// current or revoked) is Remote InvalidResponse, never success. Calls block on the network: call them from
// the blocking pool.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/sync/device_summary.h"
#include "orlix/sync/root_key.h"
#include "sync/engine/sync_state.h"
#include "sync/sync_api_client.h"

namespace orlix::sync::engine {

// POST …/devices with {protocolVersion 1, the client's device id, device_display_name(), "linux", the build's
// version, schemaVersion 1, `key_epoch`, the key's commitment at it, the identity's public key}. Before anything
// is sent: KeyStore when the commitment cannot be computed (epoch 0), Remote InvalidResponse when the client
// has no identity. The service's failures as Remote.
EngineResult<DeviceRegistrationResponse> register_device(const api::SyncApiClient& client, const RootKey& key,
                                                         std::uint32_t key_epoch);

// Fetches the status, then registers at the realm's epoch (1 without a realm). Remote TemporarilyUnavailable
// when the service is not available, DeviceRevoked when this device is revoked, InvalidResponse for a realm
// at epoch 0.
EngineResult<DeviceRegistrationResponse> register_device_at_current_epoch(const api::SyncApiClient& client,
                                                                          const RootKey& key);

// The version text this build registers with.
std::string_view registered_app_version();

// Reads one environment variable; none when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The first of COMPUTERNAME, HOSTNAME (each when set and valid UTF-8) and the system's host name, trimmed of
// white space and cut to 80 characters; "Linux" when that leaves nothing. A set but blank COMPUTERNAME gives
// "Linux" without looking further.
std::string device_display_name(const EnvironmentLookup& environment, std::optional<std::string> system_host_name);
// The same over the process environment and gethostname().
std::string device_display_name();

}  // namespace orlix::sync::engine
