// A push of sealed envelopes and the sync service's reply: one result per pushed envelope, each a choice
// written as an object whose single key names it ({"applied": {...}}, {"conflict": [...]}); the record of a
// choice may be in object or array form. Unlike every other key of the sync replies, the keys inside a result use underscores.
//   std::string body = json::to_text(PushRequest{1, device_id, uuid::new_v7(), envelopes});
//   Result<PushResponse> r = json::from_bytes<PushResponse>(reply_body);
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "orlix/json/record.h"
#include "orlix/sync/protocol.h"

namespace orlix::sync {

// POST …/push. The idempotency key is new for every request, so the service can tell a resent request from a
// new one.
struct PushRequest {
  std::uint16_t protocol_version = 0;
  std::string device_id;
  std::string idempotency_key;
  std::vector<SyncEnvelope> items;
};

// The service stored the envelope at `cursor`.
struct PushApplied {
  std::string object_id;
  std::int64_t cursor = 0;
};

// The service already held this very revision.
struct PushAlreadyApplied {
  std::string object_id;
  std::int64_t cursor = 0;
};

// The service holds another revision (`server_revision`) of the object.
struct PushConflict {
  std::string object_id;
  std::uint64_t server_revision = 0;
  std::int64_t cursor = 0;
};

using PushItemResult = std::variant<PushApplied, PushAlreadyApplied, PushConflict>;

struct PushResponse {
  std::uint16_t protocol_version = 0;
  std::vector<PushItemResult> results;
  std::int64_t latest_cursor = 0;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::PushRequest> {
  using T = sync::PushRequest;
  static constexpr std::string_view name = "PushRequest";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("deviceId", &T::device_id),
      required("idempotencyKey", &T::idempotency_key),
      required("items", &T::items),
  };
};

template <>
struct Record<sync::PushApplied> {
  using T = sync::PushApplied;
  static constexpr std::string_view name = "PushItemResult::Applied";
  static constexpr std::string_view expecting = "struct variant PushItemResult::Applied";
  static constexpr auto fields = std::tuple{required("object_id", &T::object_id), required("cursor", &T::cursor)};
};

template <>
struct Record<sync::PushAlreadyApplied> {
  using T = sync::PushAlreadyApplied;
  static constexpr std::string_view name = "PushItemResult::AlreadyApplied";
  static constexpr std::string_view expecting = "struct variant PushItemResult::AlreadyApplied";
  static constexpr auto fields = std::tuple{required("object_id", &T::object_id), required("cursor", &T::cursor)};
};

template <>
struct Record<sync::PushConflict> {
  using T = sync::PushConflict;
  static constexpr std::string_view name = "PushItemResult::Conflict";
  static constexpr std::string_view expecting = "struct variant PushItemResult::Conflict";
  static constexpr auto fields = std::tuple{
      required("object_id", &T::object_id),
      required("server_revision", &T::server_revision),
      required("cursor", &T::cursor),
  };
};

template <>
struct Choice<sync::PushItemResult> {
  static constexpr std::string_view names[] = {"applied", "already_applied", "conflict"};
};

template <>
struct Record<sync::PushResponse> {
  using T = sync::PushResponse;
  static constexpr std::string_view name = "PushResponse";
  static constexpr auto fields = std::tuple{
      required("protocolVersion", &T::protocol_version),
      required("results", &T::results),
      required("latestCursor", &T::latest_cursor),
  };
};

}  // namespace orlix::json
