// The checks of a presigned object-storage request before anything is sent with it: the sync service hands
// one out for each uploaded part ("PUT") and each download ("GET"), and its URL and headers come from the
// network while the request carries the user's encrypted audio.
//   if (auto ok = api::validate_asset_authorization(authorization, "PUT"); !ok) return ok.error();
//   auto request = api::presigned_request(authorization, net::HttpMethod::Put, std::move(part_bytes));
// Every refusal is SyncApiError::InvalidResponse; a request that needs fixing is refused, never repaired.
// Pure apart from the clock and ORLIX_SYNC_ASSET_ALLOWED_HOSTS, which is read at every call; safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/core/expected.h"
#include "orlix/net/http_message.h"
#include "orlix/sync/asset_transfer.h"
#include "orlix/sync/sync_api_error.h"

namespace orlix::sync::api {

inline constexpr std::size_t kAssetUrlMaxBytes = 16'384;
inline constexpr std::size_t kAssetHeaderMaxCount = 16;
inline constexpr std::size_t kAssetHeaderNameMaxBytes = 128;
inline constexpr std::size_t kAssetHeaderValueMaxBytes = 8'192;

// Protocol 1 and exactly `expected_method`; a URL of at most 16,384 bytes; an expiry later than now + 5 s and
// not later than now + 900 s; at most 16 headers; an https URL without user information or fragment, on the
// default port, with a query (a bare "?" counts), whose lower-cased host is allowed (asset_host_allowed); and
// headers named "content-md5", "content-type", "content-length" or "x-amz-…" (in any letter case), with names
// of at most 128 bytes that are HTTP tokens and values of at most 8,192 bytes without control characters
// other than TAB. `now` is read once.
Expected<void, SyncApiError> validate_asset_authorization(const AssetTransferAuthorization& authorization,
                                                          std::string_view expected_method,
                                                          const time::Clock& clock = time::system_clock());

// The request to send for a validated authorization: its URL unchanged, its headers in the map's order and
// `body`, with the object-storage time-out and no redirects. InvalidResponse, and nothing to send, for a header
// name that is not an HTTP token or a value with a byte other than TAB or 0x20..0x7E.
Expected<net::HttpRequest, SyncApiError> presigned_request(const AssetTransferAuthorization& authorization,
                                                           net::HttpMethod method, std::string body = {});

}  // namespace orlix::sync::api
