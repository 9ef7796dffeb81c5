// The revocation of another device with its one retry: a transient refusal (the service unavailable, rate
// limited, offline, or an invalid reply) is sent again at once; the outcome says whether a failure is
// definitive (undo the rotation) or may be repeated by the next session.
//   auto revoked = engine::revoke_device_with_retry(context.client, target, request);
//   if (!revoked && revoked.error().definitive) engine::discard_staged_rotation(...);
// Blocks on the network: call it from the blocking pool.
#pragma once

#include <string_view>

#include "orlix/core/expected.h"
#include "orlix/sync/device_summary.h"
#include "orlix/sync/sync_api_error.h"
#include "sync/sync_api_client.h"

namespace orlix::sync::engine {

struct RevocationFailure {
  SyncApiError error;
  bool definitive = false;
};

// The first reply on success; the retry's reply after one transient failure; the retry's error, definitive,
// when it is not transient; the first error, not definitive, when the retry fails transiently again. A first
// error that is not transient is returned at once, definitive.
Expected<DeviceRevocationResponse, RevocationFailure> revoke_device_with_retry(
    const api::SyncApiClient& client, std::string_view revoked_device_id, const DeviceRevocationRequest& request);

}  // namespace orlix::sync::engine
