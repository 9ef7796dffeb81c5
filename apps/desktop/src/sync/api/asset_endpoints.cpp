/*
 * Sends both requests through the caller's SyncApiClient and keeps no state of its own. The status
 * call returns the client's result as it is, while the deletion checks the id before sending and
 * the reply after it, and wraps any SyncApiError in an AssetTransferError.
 */
#include "sync/api/asset_endpoints.h"

#include <string>

#include "orlix/core/uuid.h"
#include "orlix/net/url_encoding.h"
#include "orlix/sync/asset_requests.h"

namespace orlix::sync::api {

Expected<AssetStorageStatusResponse, SyncApiError> fetch_asset_storage_status(const SyncApiClient& client,
                                                                              std::string_view device_id,
                                                                              std::stop_token stop) {
  return client.send_request<AssetStorageStatusResponse>(
      net::HttpMethod::Get, client.url("/assets/status?deviceId=" + net::percent_encode_path_segment(device_id)),
      std::nullopt, stop);
}

Expected<void, AssetTransferError> delete_stored_asset(const SyncApiClient& client, std::string_view asset_id,
                                                       std::string_view device_id, std::stop_token stop) {
  if (!uuid::is_uuid_text(asset_id)) return AssetTransferError(AssetTransferError::Kind::Integrity);
  auto reply = client.send_request<DeleteAssetResponse>(
      net::HttpMethod::Delete,
      client.url("/assets/" + net::percent_encode_path_segment(asset_id) +
                 "?deviceId=" + net::percent_encode_path_segment(device_id)),
      std::nullopt, stop);
  if (!reply) return AssetTransferError(reply.error());
  // A decoded reply is not yet proof of deletion. The id is compared as exact text, so the same
  // UUID in another letter case counts as an invalid response.
  if (reply->protocol_version != 1 || reply->asset_id != asset_id || !reply->deleted) {
    return AssetTransferError(SyncApiError(SyncApiError::Kind::InvalidResponse));
  }
  return {};
}

}  // namespace orlix::sync::api
