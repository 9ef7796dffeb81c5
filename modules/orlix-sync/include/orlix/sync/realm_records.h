// The account's realm on the sync service: the status that every sync session starts from, the finalisation of
// a key rotation, and the erasure of the account's cloud data. Reading checks JSON types only; the status
// checks, the finalisation's and the erasure's are the sync client's and the engine's.
//   Result<SyncStatusResponse> s = json::from_bytes<SyncStatusResponse>(body);
//   std::string body = json::to_text(FinalizeKeyRotationRequest{1, device_id, epoch});
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::sync {

struct SyncStatusResponse {
  std::uint16_t protocol_version = 0;
  bool available = false;
  bool device_registered = false;
  bool device_revoked = false;
  bool device_requires_recovery = false;
  bool realm_exists = false;
  std::uint32_t key_epoch = 0;
  bool rotation_pending = false;
  bool rotation_owned_by_device = false;  // this device started the pending rotation and finalises it
  std::int64_t latest_cursor = 0;
  std::int64_t ack_cursor = 0;
};

// POST …/key-rotation/finalize, once every object is pushed under the new key.
struct FinalizeKeyRotationRequest {
  std::uint16_t protocol_version = 0;
  std::string current_device_id;
  std::uint32_t key_epoch = 0;
};

struct FinalizeKeyRotationResponse {
  std::uint16_t protocol_version = 0;
  std::uint32_t key_epoch = 0;
  bool rotation_pending = false;
};

// The reply of DELETE …/data.
struct DeleteCloudDataResponse {
  std::uint16_t protocol_version = 0;
  bool deleted = false;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::SyncStatusResponse> {
  using T = sync::SyncStatusResponse;
  static constexpr std::string_view name = "SyncStatusResponse";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("available", &T::available),
      required("deviceRegistered", &T::device_registered),
      required("deviceRevoked", &T::device_revoked),
      required("deviceRequiresRecovery", &T::device_requires_recovery),
      required("realmExists", &T::realm_exists),
      required("keyEpoch", &T::key_epoch),
      required("rotationPending", &T::rotation_pending),
      required("rotationOwnedByDevice", &T::rotation_owned_by_device),
      required("latestCursor", &T::latest_cursor),
      required("ackCursor", &T::ack_cursor),
  };
};

template <>
struct Record<sync::FinalizeKeyRotationRequest> {
  using T = sync::FinalizeKeyRotationRequest;
  static constexpr std::string_view name = "FinalizeKeyRotationRequest";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("currentDeviceId", &T::current_device_id),
      required("keyEpoch", &T::key_epoch),
  };
};

template <>
struct Record<sync::FinalizeKeyRotationResponse> {
  using T = sync::FinalizeKeyRotationResponse;
  static constexpr std::string_view name = "FinalizeKeyRotationResponse";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("keyEpoch", &T::key_epoch),
      required("rotationPending", &T::rotation_pending),
  };
};

template <>
struct Record<sync::DeleteCloudDataResponse> {
  using T = sync::DeleteCloudDataResponse;
  static constexpr std::string_view name = "DeleteCloudDataResponse";
  static constexpr auto fields =
      std::tuple{required("protocolVersion", &T::protocol_version), required("deleted", &T::deleted)};
};

}  // namespace orlix::json
