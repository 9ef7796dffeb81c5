// The keychain text of this device's sync identity: its id and the seed of its Ed25519 signing key. Written
// compactly with the keys "version", "deviceId", "signingKey" in that order; read in object or array form.
// Reading checks JSON types only; the key store checks the version, the id and the key.
//   std::string text = json::to_text(StoredDeviceIdentity{1, device_id, seed_text});
// The text holds a secret: callers wipe their copies and never log it.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "orlix/json/record.h"

namespace orlix::sync {

struct StoredDeviceIdentity {
  std::uint8_t version = 0;  // 1
  std::string device_id;
  std::string signing_key;  // the 32-byte seed, unpadded base64url (43 characters)
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::StoredDeviceIdentity> {
  using T = sync::StoredDeviceIdentity;
  static constexpr std::string_view name = "StoredDeviceIdentity";
  static constexpr auto fields = std::tuple{
      required("version", &T::version),
      required("deviceId", &T::device_id),
      required("signingKey", &T::signing_key),
  };
};

}  // namespace orlix::json
