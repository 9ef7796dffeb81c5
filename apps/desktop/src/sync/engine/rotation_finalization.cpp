/*
 * Asks the service to finish a rotation and drops the local record only after the reply confirms
 * it.
 */
#include "sync/engine/rotation_finalization.h"

#include "orlix/json/convert.h"
#include "orlix/sync/realm_records.h"
#include "sync/engine/key_rotation.h"

namespace orlix::sync::engine {

EngineResult<void> finalize_key_rotation(const SyncContext& context, std::uint32_t key_epoch) {
  const FinalizeKeyRotationRequest request{1, context.device_id, key_epoch};
  auto reply = context.client.send_request<FinalizeKeyRotationResponse>(
      net::HttpMethod::Post, context.client.url("/key-rotation/finalize"), json::to_text(request));
  if (!reply) return SyncEngineError(std::move(reply).error());
  // A readable reply may still name another epoch or a pending rotation; discarding then would
  // lose the staged key too early.
  if (reply->protocol_version != 1 || reply->key_epoch != key_epoch || reply->rotation_pending) {
    return SyncEngineError(SyncApiError(SyncApiError::Kind::InvalidResponse));
  }
  // An error from here comes after the service has already finalized.
  return discard_staged_rotation(*context.db, context.credentials, context.account_scope, Acknowledgement::Keep);
}

}  // namespace orlix::sync::engine
