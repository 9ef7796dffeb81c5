// The sync service's reply to a pull: the changes after the caller's cursor, each an envelope with its position
// in the change feed. A reply that fails to read anywhere is an invalid reply as a whole; no change of it is used.
//   Result<PullResponse> r = json::from_bytes<PullResponse>(body);
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "orlix/json/record.h"
#include "orlix/sync/protocol.h"

namespace orlix::sync {

struct CursorEnvelope {
  std::int64_t cursor = 0;
  SyncEnvelope envelope;
};

struct PullResponse {
  std::uint16_t protocol_version = 0;
  std::vector<CursorEnvelope> changes;
  std::int64_t next_cursor = 0;
  bool has_more = false;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::CursorEnvelope> {
  using T = sync::CursorEnvelope;
  static constexpr std::string_view name = "CursorEnvelope";
  static constexpr auto fields = std::tuple{required("cursor", &T::cursor), required("envelope", &T::envelope)};
};

template <>
struct Record<sync::PullResponse> {
  using T = sync::PullResponse;
  static constexpr std::string_view name = "PullResponse";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("changes", &T::changes),
      required("nextCursor", &T::next_cursor),
      required("hasMore", &T::has_more),
  };
};

}  // namespace orlix::json
