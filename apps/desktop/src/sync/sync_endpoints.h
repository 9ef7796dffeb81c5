// The endpoints of the sync service that the client itself offers: the status (signed and unsigned), pulling
// changes, the device list, revoking a device and erasing the account's cloud data. Each sends through
// SyncApiClient::send_request and runs its reply's checks (reply_checks.h); a failed check is InvalidResponse
// and no part of the reply is returned. Ids go into paths and queries percent-encoded; a device id put into
// a path must read as a UUID, else nothing is sent. Every call blocks: run it on the blocking pool.
//   auto status = api::fetch_sync_status(client, device_id);
#pragma once

#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "orlix/core/expected.h"
#include "orlix/sync/device_summary.h"
#include "orlix/sync/pull_response.h"
#include "orlix/sync/realm_records.h"
#include "sync/sync_api_client.h"

namespace orlix::sync::api {

// GET …/status (with "?deviceId=" and the id when one is given), decoded without the checks.
Expected<SyncStatusResponse, SyncApiError> request_sync_status(const SyncApiClient& client,
                                                               std::optional<std::string_view> device_id,
                                                               std::stop_token stop = {});
// request_sync_status, then the status checks.
Expected<SyncStatusResponse, SyncApiError> fetch_sync_status(const SyncApiClient& client,
                                                             std::optional<std::string_view> device_id,
                                                             std::stop_token stop = {});
// The status asked without any device header or id, before this device has an identity.
Expected<SyncStatusResponse, SyncApiError> fetch_sync_status_unsigned(const SyncApiClient& client,
                                                                      std::stop_token stop = {});
// POST …/pull; the reply as decoded (the engine checks cursors and envelopes).
Expected<PullResponse, SyncApiError> pull_changes(const SyncApiClient& client, const PullRequest& request,
                                                  std::stop_token stop = {});
// GET …/devices?deviceId=<id>; the devices in the order received.
Expected<std::vector<DeviceSummary>, SyncApiError> list_devices(const SyncApiClient& client,
                                                                std::string_view device_id,
                                                                std::stop_token stop = {});
// DELETE …/devices/<id> with the request as body.
Expected<DeviceRevocationResponse, SyncApiError> revoke_device(const SyncApiClient& client,
                                                               std::string_view device_id,
                                                               const DeviceRevocationRequest& request,
                                                               std::stop_token stop = {});
// DELETE …/data; succeeds only on a reply of protocol 1 with "deleted" true.
Expected<void, SyncApiError> delete_cloud_data(const SyncApiClient& client, std::stop_token stop = {});

}  // namespace orlix::sync::api
