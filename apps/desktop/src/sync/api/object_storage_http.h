// The one HTTP client of the process for presigned object-storage transfers, apart from the sync client: it
// adds no bearer token and no device header, follows no redirect (a 3xx reaches the caller as a non-success
// status), connects within 15 s and lets one request last up to 900 s (set on each request by
// presigned_request). Built on first use and shared by every later caller; ORLIX_SYNC_ASSET_CA_FILE, when set
// at that moment, names the PEM file of the authorities that the store's certificate must chain to (a private
// object store, and the tests), else the system's are used.
//   auto reply = api::send_to_object_storage(*request, stop, client.shutdown());   // a whole reply
//   auto http = api::object_storage_http();  if (!http) return http.error();      // for a streamed transfer
// Safe from any thread; two first calls at once both end up with the same client.
#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

#include "orlix/core/expected.h"
#include "orlix/net/http_client.h"
#include "orlix/sync/sync_api_error.h"

namespace orlix::sync::api {

inline constexpr const char* kAssetCaFileVariable = "ORLIX_SYNC_ASSET_CA_FILE";
inline constexpr std::chrono::milliseconds kObjectStorageConnectTimeout{15'000};
inline constexpr std::chrono::milliseconds kObjectStorageTimeout{900'000};

// The shared client; InvalidResponse when it cannot be built (nothing is kept, so the next call tries again).
Expected<std::shared_ptr<net::HttpClient>, SyncApiError> object_storage_http();

// Sends `request` through the shared client, cut short once `stop` or `shutdown` is requested; a request that
// got no answer fails as unanswered_request_error says.
Expected<net::HttpResponse, SyncApiError> send_to_object_storage(const net::HttpRequest& request,
                                                                 std::stop_token stop, std::stop_token shutdown);

}  // namespace orlix::sync::api
