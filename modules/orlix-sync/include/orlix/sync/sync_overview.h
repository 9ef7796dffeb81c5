// What the encrypted-sync screen shows in one record: the sign-in session, the local sync flags, the pending
// pushes and open conflicts, the stored device id, the sync service's view of this device, the engine's
// runtime phase and the code of a failed service request. Absent values are written as null.
//   return json::to_text(overview);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"
#include "orlix/sync/sync_status_records.h"

namespace orlix::sync {

struct SyncOverview {
  std::uint64_t auth_generation = 0;
  bool authenticated = false;
  bool enabled = false;
  bool key_configured = false;
  bool bootstrap_pending = false;
  bool recovery_required = false;
  bool device_recovery_pending = false;
  bool recovery_code_ack_required = false;
  // The service's status of this device; null when it was not asked or did not answer.
  std::optional<bool> available;
  std::optional<bool> device_registered;
  std::optional<bool> device_revoked;
  std::optional<std::string> device_id;
  std::optional<std::int64_t> latest_cursor;
  std::optional<std::int64_t> ack_cursor;
  std::uint64_t pending = 0;
  std::uint64_t conflicts = 0;
  bool audio_enabled = false;
  std::optional<AssetStorageStatusResponse> audio_storage;  // not filled by the overview
  SyncRuntimeStatus runtime;
  std::optional<std::string> remote_error_code;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::SyncOverview> {
  using T = sync::SyncOverview;
  static constexpr std::string_view name = "SyncOverview";
  static constexpr auto fields = std::tuple{
      required("authGeneration", &T::auth_generation),
      required("authenticated", &T::authenticated),
      required("enabled", &T::enabled),
      required("keyConfigured", &T::key_configured),
      required("bootstrapPending", &T::bootstrap_pending),
      required("recoveryRequired", &T::recovery_required),
      required("deviceRecoveryPending", &T::device_recovery_pending),
      required("recoveryCodeAckRequired", &T::recovery_code_ack_required),
      optional("available", &T::available),
      optional("deviceRegistered", &T::device_registered),
      optional("deviceRevoked", &T::device_revoked),
      optional("deviceId", &T::device_id),
      optional("latestCursor", &T::latest_cursor),
      optional("ackCursor", &T::ack_cursor),
      required("pending", &T::pending),
      required("conflicts", &T::conflicts),
      required("audioEnabled", &T::audio_enabled),
      optional("audioStorage", &T::audio_storage),
      required("runtime", &T::runtime),
      optional("remoteErrorCode", &T::remote_error_code),
  };
};

}  // namespace orlix::json
