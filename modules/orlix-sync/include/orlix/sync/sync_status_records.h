// The records that the sync commands hand to the UI: the runtime status of the background sync, the summary of
// the last run, the encrypted-audio storage status, one open conflict, the reply of the commands that turn
// sync on or recover it, and the reply of a device revocation. Times are written in UTC ending in Z; absent values as null.
//   return json::to_text(sync::SyncRecoveryReply{code, summary, std::nullopt});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"
#include "orlix/json/value.h"
#include "orlix/sync/device_summary.h"

namespace orlix::sync {

enum class SyncPhase { Idle, Scanning, Pushing, Pulling, Applying, Offline, Error };

struct SyncRuntimeStatus {
  SyncPhase phase = SyncPhase::Idle;
  std::optional<std::string> last_error_code;
  std::optional<time::Timestamp> last_started_at;
  std::optional<time::Timestamp> last_completed_at;
};

// One sync run: the counts of objects moved, audio transfers, and whether fitness data changed.
struct SyncSummary {
  std::uint64_t pushed = 0;
  std::uint64_t pulled = 0;
  std::uint64_t conflicts = 0;
  std::uint64_t pending = 0;
  std::uint64_t audio_uploaded = 0;
  std::uint64_t audio_failed = 0;
  std::optional<std::string> audio_error_code;
  bool fitness_changed = false;
  time::Timestamp completed_at;
};

struct AssetStorageStatusResponse {
  std::uint16_t protocol_version = 0;
  bool available = false;
  std::uint64_t used_bytes = 0;
  std::uint64_t reserved_bytes = 0;
  std::uint64_t limit_bytes = 0;

  // Appends the status as an object, or null when none is known.
  static void serialize(std::string& out, const std::optional<AssetStorageStatusResponse>& status);
};

// One open conflict as listed; the documents are loaded only when one conflict is opened.
struct SyncConflictResponse {
  std::int64_t id = 0;
  std::string object_id;
  std::string kind;
  std::int64_t local_revision = 0;
  std::int64_t remote_revision = 0;
  std::optional<json::Value> local_document;
  std::optional<std::string> local_snapshot_sha256;
  std::optional<json::Value> remote_document;
  bool remote_deleted = false;
  bool documents_loaded = false;
  time::Timestamp created_at;
};

// The reply of enable_encrypted_sync, import_sync_recovery_code and recover_revoked_sync_device.
struct SyncRecoveryReply {
  std::optional<std::string> recovery_code;
  std::optional<SyncSummary> sync;  // the run made right after, if one ran
  std::optional<std::string> sync_error_code;
};

// The reply of revoke_sync_device: the account's devices afterwards, the new key's recovery code, the sync run
// made under the new key (or its error code) and whether the service still reports the rotation as pending.
struct RevokeDeviceReply {
  std::vector<DeviceSummary> devices;
  std::string recovery_code;
  std::optional<SyncSummary> sync;
  std::optional<std::string> sync_error_code;
  bool rotation_pending = false;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Enum<sync::SyncPhase> {
  static constexpr std::string_view names[] = {"idle", "scanning", "pushing", "pulling", "applying", "offline", "error"};
};

template <>
struct Record<sync::SyncRuntimeStatus> {
  using T = sync::SyncRuntimeStatus;
  static constexpr std::string_view name = "SyncRuntimeStatus";
  static constexpr auto fields = std::tuple{
      required("phase", &T::phase),
      optional("lastErrorCode", &T::last_error_code),
      optional("lastStartedAt", &T::last_started_at),
      optional("lastCompletedAt", &T::last_completed_at),
  };
};

template <>
struct Record<sync::SyncSummary> {
  using T = sync::SyncSummary;
  static constexpr std::string_view name = "SyncSummary";
  static constexpr auto fields = std::tuple{
      required("pushed", &T::pushed),
      required("pulled", &T::pulled),
      required("conflicts", &T::conflicts),
      required("pending", &T::pending),
      required("audioUploaded", &T::audio_uploaded),
      required("audioFailed", &T::audio_failed),
      optional("audioErrorCode", &T::audio_error_code),
      required("fitnessChanged", &T::fitness_changed),
      required("completedAt", &T::completed_at),
  };
};

template <>
struct Record<sync::AssetStorageStatusResponse> {
  using T = sync::AssetStorageStatusResponse;
  static constexpr std::string_view name = "AssetStorageStatusResponse";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("available", &T::available),
      required("usedBytes", &T::used_bytes),
      required("reservedBytes", &T::reserved_bytes),
      required("limitBytes", &T::limit_bytes),
  };
};

template <>
struct Record<sync::SyncConflictResponse> {
  using T = sync::SyncConflictResponse;
  static constexpr std::string_view name = "SyncConflictResponse";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("objectId", &T::object_id),
      required("kind", &T::kind),
      required("localRevision", &T::local_revision),
      required("remoteRevision", &T::remote_revision),
      optional("localDocument", &T::local_document),
      optional("localSnapshotSha256", &T::local_snapshot_sha256),
      optional("remoteDocument", &T::remote_document),
      required("remoteDeleted", &T::remote_deleted),
      required("documentsLoaded", &T::documents_loaded),
      required("createdAt", &T::created_at),
  };
};

template <>
struct Record<sync::SyncRecoveryReply> {
  using T = sync::SyncRecoveryReply;
  static constexpr std::string_view name = "SyncRecoveryReply";
  static constexpr auto fields = std::tuple{
      optional("recoveryCode", &T::recovery_code),
      optional("sync", &T::sync),
      optional("syncErrorCode", &T::sync_error_code),
  };
};

template <>
struct Record<sync::RevokeDeviceReply> {
  using T = sync::RevokeDeviceReply;
  static constexpr std::string_view name = "RevokeDeviceReply";
  static constexpr auto fields = std::tuple{
      required("devices", &T::devices),
      required("recoveryCode", &T::recovery_code),
      optional("sync", &T::sync),
      optional("syncErrorCode", &T::sync_error_code),
      required("rotationPending", &T::rotation_pending),
  };
};

}  // namespace orlix::json
