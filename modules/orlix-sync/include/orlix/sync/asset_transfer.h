// A presigned object-storage request handed out by the sync service (the reply to a part authorization, and
// the authorization inside a download reply), and the parts of an upload the store already holds, by number.
// Reading checks JSON types only; method, URL, expiry, header names and host are checked before use.
//   Result<AssetTransferAuthorization> a = json::from_bytes<AssetTransferAuthorization>(body);
//   auto done = sync::completed_parts_by_number(session.completed_parts);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"
#include "orlix/json/text_map.h"
#include "orlix/sync/asset.h"

namespace orlix::sync {

struct AssetTransferAuthorization {
  std::uint16_t protocol_version = 0;
  std::string method;
  std::string url;
  json::TextMap headers;  // header name -> value, to send with the request
  time::Timestamp expires_at;
};

// What the store holds of one part: its size and its SHA-256 checksum in Base64.
struct CompletedPartState {
  std::uint64_t size_bytes = 0;
  std::string checksum_sha256_base64;
  friend bool operator==(const CompletedPartState&, const CompletedPartState&) = default;
};

// The parts by part number, so that a resumed upload skips what is already there. A number listed twice keeps
// its later entry.
std::map<std::int32_t, CompletedPartState> completed_parts_by_number(const std::vector<AssetCompletedPart>& parts);

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::AssetTransferAuthorization> {
  using T = sync::AssetTransferAuthorization;
  static constexpr std::string_view name = "AssetTransferAuthorization";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("method", &T::method),
      required("url", &T::url),
      required("headers", &T::headers),
      required("expiresAt", &T::expires_at),
  };
};

}  // namespace orlix::json
