/*
 * Asks the service to revoke a device and sorts each failed attempt by its error kind, which
 * decides both whether to send again and whether the caller may undo its rotation.
 */
#include "sync/engine/device_revocation.h"

#include "sync/sync_endpoints.h"

namespace orlix::sync::engine {
namespace {

bool transient(const SyncApiError& error) {
  using K = SyncApiError::Kind;
  switch (error.kind()) {
    case K::TemporarilyUnavailable:
    case K::RateLimited:
    case K::Network:
    case K::InvalidResponse: return true;
    // A kind not listed above counts as definitive, so a new temporary kind has to be added here
    // or its failures will discard the rotation.
    default: return false;
  }
}

}  // namespace

Expected<DeviceRevocationResponse, RevocationFailure> revoke_device_with_retry(
    const api::SyncApiClient& client, std::string_view revoked_device_id, const DeviceRevocationRequest& request) {
  auto first = api::revoke_device(client, revoked_device_id, request);
  if (first) return std::move(*first);
  if (!transient(first.error())) return RevocationFailure{std::move(first).error(), true};
  auto retry = api::revoke_device(client, revoked_device_id, request);
  if (retry) return std::move(*retry);
  if (!transient(retry.error())) return RevocationFailure{std::move(retry).error(), true};
  return RevocationFailure{std::move(first).error(), false};
}

}  // namespace orlix::sync::engine
