/*
 * Registers this device at the service and works out the name it is listed under. One entry point
 * reads the sync status first and derives the key epoch from it; the other is given the epoch,
 * sends the request and accepts the reply only if it echoes what was sent. The name is worked out
 * anew for each request, so it follows changes to the environment or the host name.
 */
#include "sync/engine/device_registration.h"

#include <unistd.h>

#include <array>
#include <cstdlib>

#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/json/convert.h"
#include "orlix/sync/url_base64.h"
#include "sync/engine/engine_failures.h"
#include "sync/reply_checks.h"
#include "sync/sync_endpoints.h"

#ifndef ORLIX_VERSION
// Applies when the build defines no version; the device then registers as 0.0.0.
#define ORLIX_VERSION "0.0.0"
#endif

namespace orlix::sync::engine {
namespace {

constexpr std::string_view kFallbackDisplayName = "Linux";
constexpr std::size_t kMaxDisplayNameChars = 80;

// The echo has to be exact. If the service answered with a shortened display name, for instance,
// the caller would get InvalidResponse although the request had been processed.
bool reply_matches(const DeviceRegistrationResponse& reply, const DeviceRegistrationRequest& sent) {
  const DeviceSummary& device = reply.device;
  return reply.key_epoch == sent.key_epoch && reply.latest_cursor >= 0 && device.device_id == sent.device_id &&
         device.display_name == sent.display_name && device.platform == sent.platform &&
         device.app_version == sent.app_version && device.schema_version == sent.schema_version &&
         !device.revoked_at && device.is_current && api::valid_device_summary(device, reply.latest_cursor);
}

std::optional<std::string> system_host_name() {
  std::array<char, 256> name{};
  // Offers one byte less than the array holds. The array starts zeroed, so the last byte still
  // ends the string when a long name is cut, a case in which gethostname need not write a
  // terminator.
  if (::gethostname(name.data(), name.size() - 1) != 0) return std::nullopt;
  return std::string(name.data());
}

}  // namespace

std::string_view registered_app_version() { return ORLIX_VERSION; }

EngineResult<DeviceRegistrationResponse> register_device(const api::SyncApiClient& client, const RootKey& key,
                                                         std::uint32_t key_epoch) {
  auto commitment = key.commitment(key_epoch);
  if (!commitment) return key_store_error();
  if (client.identity() == nullptr) return invalid_response();  // the client would send nothing unsigned
  const DeviceRegistrationRequest request{
      .protocol_version = 1,
      .device_id = client.identity()->device_id,
      .display_name = device_display_name(),
      .platform = DevicePlatform::Linux,
      .app_version = std::string(registered_app_version()),
      .schema_version = 1,
      .key_epoch = key_epoch,
      .key_commitment = std::move(*commitment),
      .auth_public_key = encode_url_base64(client.identity()->signing_key.public_key()),
  };
  auto reply = client.send_request<DeviceRegistrationResponse>(net::HttpMethod::Post, client.url("/devices"),
                                                               json::to_text(request));
  if (!reply) return SyncEngineError(std::move(reply).error());
  if (!reply_matches(*reply, request)) return invalid_response();
  return std::move(*reply);
}

EngineResult<DeviceRegistrationResponse> register_device_at_current_epoch(const api::SyncApiClient& client,
                                                                          const RootKey& key) {
  std::optional<std::string_view> device_id;
  // Without an identity the status is still fetched, just with no device id. If it passes the
  // checks below, register_device then fails before it sends anything.
  if (client.identity() != nullptr) device_id = client.identity()->device_id;
  auto status = api::fetch_sync_status(client, device_id);
  if (!status) return SyncEngineError(std::move(status).error());
  if (!status->available) return SyncEngineError(SyncApiError(SyncApiError::Kind::TemporarilyUnavailable));
  if (status->device_revoked) return SyncEngineError(SyncApiError(SyncApiError::Kind::DeviceRevoked));
  if (status->realm_exists && status->key_epoch == 0) return invalid_response();
  // The reported epoch counts only when a realm exists: a realm at epoch 3 gives 3, and no realm
  // gives 1 whatever the status holds. Zero would not do as a start, since no commitment can be
  // computed for it.
  return register_device(client, key, status->realm_exists ? status->key_epoch : 1);
}

std::string device_display_name(const EnvironmentLookup& environment, std::optional<std::string> system_host) {
  std::optional<std::string> chosen;
  for (std::string_view variable : {"COMPUTERNAME", "HOSTNAME"}) {
    auto value = environment(variable);
    // The name is cut by characters and sent as JSON, and both need valid UTF-8. A malformed value
    // is therefore passed over like an unset one, and the next source gets its turn.
    if (value && text::utf8::is_valid(*value)) {
      chosen = std::move(value);
      break;
    }
  }
  if (!chosen && system_host && text::utf8::is_valid(*system_host)) chosen = std::move(system_host);
  if (!chosen) return std::string(kFallbackDisplayName);
  // Trimming comes before the cut, so leading blanks do not use up the limit: three spaces and 85
  // letters give the first 80 letters, not 77. `name` is only a view, hence the copy into a new
  // string on return.
  const std::string_view name = text::utf8::first_chars(text::trim_white_space(*chosen), kMaxDisplayNameChars);
  return name.empty() ? std::string(kFallbackDisplayName) : std::string(name);
}

std::string device_display_name() {
  return device_display_name(
      [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a zero-terminated name, which a string_view does not promise, hence the
        // temporary string. The value is copied out at once because later changes to the
        // environment may overwrite it.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      },
      system_host_name());
}

}  // namespace orlix::sync::engine
