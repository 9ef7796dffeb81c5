// The devices registered to the account: as the sync service lists them, the registration of this device and
// its reply, and the revocation of another device with its reply. Reading checks JSON types only; the device
// list's own checks (protocol version, count, identifiers, no device twice) and the revocation's are the sync
// client's.
//   Result<DeviceListResponse> r = json::from_bytes<DeviceListResponse>(body);
//   std::string out; sync::json_write_device_summary_list(out, r->devices);   // for the UI, protocol_codecs.h
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"

namespace orlix::sync {

// "unknown" is a platform name like the others, not a catch-all: any other name fails the whole reply. The same
// names are written when this device registers itself.
enum class DevicePlatform { Ios, Macos, Windows, Linux, Android, Unknown };

struct DeviceSummary {
  std::string device_id;
  std::string display_name;
  DevicePlatform platform = DevicePlatform::Unknown;
  std::string app_version;
  std::uint16_t schema_version = 0;
  time::Timestamp created_at;
  time::Timestamp last_seen_at;
  std::optional<time::Timestamp> revoked_at;
  std::int64_t ack_cursor = 0;  // the last change-feed position the device acknowledged
  bool is_current = false;      // the device that asked
};

struct DeviceListResponse {
  std::uint16_t protocol_version = 0;
  std::vector<DeviceSummary> devices;
};

// POST …/devices: registers this device (again) under the account's current key.
struct DeviceRegistrationRequest {
  std::uint16_t protocol_version = 0;
  std::string device_id;
  std::string display_name;
  DevicePlatform platform = DevicePlatform::Unknown;
  std::string app_version;
  std::uint16_t schema_version = 0;
  std::uint32_t key_epoch = 0;
  std::string key_commitment;   // the root key's commitment at `key_epoch`, lower-case hex
  std::string auth_public_key;  // the Ed25519 public key of the device's signing identity, unpadded base64url
};

struct DeviceRegistrationResponse {
  DeviceSummary device;
  std::int64_t latest_cursor = 0;
  std::uint32_t key_epoch = 0;
};

// DELETE …/devices/{id}: revokes another device and rotates the account to a new root key.
struct DeviceRevocationRequest {
  std::uint16_t protocol_version = 0;
  std::string current_device_id;
  std::uint32_t new_key_epoch = 0;
  std::string new_key_commitment;
};

struct DeviceRevocationResponse {
  std::uint16_t protocol_version = 0;
  std::string device_id;
  time::Timestamp revoked_at;
  std::uint32_t key_epoch = 0;
  bool rotation_pending = false;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Enum<sync::DevicePlatform> {
  static constexpr std::string_view names[] = {"ios", "macos", "windows", "linux", "android", "unknown"};
};

template <>
struct Record<sync::DeviceSummary> {
  using T = sync::DeviceSummary;
  static constexpr std::string_view name = "DeviceSummary";
  static constexpr auto fields = std::tuple{
      required("deviceId", &T::device_id),
      required("displayName", &T::display_name),
      required("platform", &T::platform),
      required("appVersion", &T::app_version),
      required("schemaVersion", &T::schema_version),
      required("createdAt", &T::created_at),
      required("lastSeenAt", &T::last_seen_at),
      optional("revokedAt", &T::revoked_at),
      required("ackCursor", &T::ack_cursor),
      required("isCurrent", &T::is_current),
  };
};

template <>
struct Record<sync::DeviceListResponse> {
  using T = sync::DeviceListResponse;
  static constexpr std::string_view name = "DeviceListResponse";
  static constexpr auto fields =
      std::tuple{required("protocolVersion", &T::protocol_version), required("devices", &T::devices)};
};

template <>
struct Record<sync::DeviceRegistrationResponse> {
  using T = sync::DeviceRegistrationResponse;
  static constexpr std::string_view name = "DeviceRegistrationResponse";
  static constexpr auto fields = std::tuple{
      required("device", &T::device),
      required("latestCursor", &T::latest_cursor),
      required("keyEpoch", &T::key_epoch),
  };
};

template <>
struct Record<sync::DeviceRegistrationRequest> {
  using T = sync::DeviceRegistrationRequest;
  static constexpr std::string_view name = "DeviceRegistrationRequest";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("deviceId", &T::device_id),
      required("displayName", &T::display_name),
      required("platform", &T::platform),
      required("appVersion", &T::app_version),
      required("schemaVersion", &T::schema_version),
      required("keyEpoch", &T::key_epoch),
      required("keyCommitment", &T::key_commitment),
      required("authPublicKey", &T::auth_public_key),
  };
};

template <>
struct Record<sync::DeviceRevocationRequest> {
  using T = sync::DeviceRevocationRequest;
  static constexpr std::string_view name = "DeviceRevocationRequest";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("currentDeviceId", &T::current_device_id),
      required("newKeyEpoch", &T::new_key_epoch),
      required("newKeyCommitment", &T::new_key_commitment),
  };
};

template <>
struct Record<sync::DeviceRevocationResponse> {
  using T = sync::DeviceRevocationResponse;
  static constexpr std::string_view name = "DeviceRevocationResponse";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("deviceId", &T::device_id),
      required("revokedAt", &T::revoked_at),
      required("keyEpoch", &T::key_epoch),
      required("rotationPending", &T::rotation_pending),
  };
};

}  // namespace orlix::json
