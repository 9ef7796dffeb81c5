// The two audio-storage endpoints the engine calls itself: the account's audio storage status, and the
// deletion of one stored asset. Ids go into the path and query percent-encoded. Both block on the network:
// run them on the blocking pool.
//   auto status = api::fetch_asset_storage_status(client, device_id);
//   auto deleted = api::delete_stored_asset(context.client, asset_id, device_id);
#pragma once

#include <stop_token>
#include <string_view>

#include "orlix/core/expected.h"
#include "orlix/sync/asset_transfer_error.h"
#include "orlix/sync/sync_status_records.h"
#include "sync/sync_api_client.h"

namespace orlix::sync::api {

// GET …/assets/status?deviceId=<id>, decoded (its values are the service's to state).
Expected<AssetStorageStatusResponse, SyncApiError> fetch_asset_storage_status(const SyncApiClient& client,
                                                                              std::string_view device_id,
                                                                              std::stop_token stop = {});

// DELETE …/assets/<id>?deviceId=<device>. Integrity, and nothing sent, for an asset id that is not a UUID (it
// may come from another device's document, and must not reach another path); Api with the service's error;
// Api InvalidResponse unless the reply is of protocol 1, names the same asset and says it was deleted.
Expected<void, AssetTransferError> delete_stored_asset(const SyncApiClient& client, std::string_view asset_id,
                                                       std::string_view device_id, std::stop_token stop = {});

}  // namespace orlix::sync::api
