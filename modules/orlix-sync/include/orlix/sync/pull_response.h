// The change feed: the pull request and the sync service's reply, the changes after the caller's cursor, each an
// envelope with its position in the feed; and the acknowledgement of the position this device has applied up to.
// A reply that fails to read anywhere is an invalid reply as a whole; no change of it is used.
//   std::string body = json::to_text(PullRequest{1, device_id, cursor, 100});
//   Result<PullResponse> r = json::from_bytes<PullResponse>(reply_body);
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/json/record.h"
#include "orlix/sync/protocol.h"

namespace orlix::sync {

// POST …/pull: up to `limit` changes strictly after `after_cursor`.
struct PullRequest {
  std::uint16_t protocol_version = 0;
  std::string device_id;
  std::int64_t after_cursor = 0;
  std::uint16_t limit = 0;
};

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

// POST …/ack: this device has applied every change up to `cursor`.
struct SyncAckRequest {
  std::uint16_t protocol_version = 0;
  std::string device_id;
  std::int64_t cursor = 0;
};

struct SyncAckResponse {
  std::uint16_t protocol_version = 0;
  std::int64_t ack_cursor = 0;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::PullRequest> {
  using T = sync::PullRequest;
  static constexpr std::string_view name = "PullRequest";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("deviceId", &T::device_id),
      required("afterCursor", &T::after_cursor),
      required("limit", &T::limit),
  };
};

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

template <>
struct Record<sync::SyncAckRequest> {
  using T = sync::SyncAckRequest;
  static constexpr std::string_view name = "SyncAckRequest";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("deviceId", &T::device_id),
      required("cursor", &T::cursor),
  };
};

template <>
struct Record<sync::SyncAckResponse> {
  using T = sync::SyncAckResponse;
  static constexpr std::string_view name = "SyncAckResponse";
  static constexpr auto fields =
      std::tuple{required("protocolVersion", &T::protocol_version), required("ackCursor", &T::ack_cursor)};
};

}  // namespace orlix::json
