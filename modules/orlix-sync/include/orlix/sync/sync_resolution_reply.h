// The reply of a conflict resolution: the summary of the sync that followed it, or that sync's error code;
// both null when sync is off. The resolution itself succeeded either way.
//   return json::to_text(sync::SyncResolutionReply{std::nullopt, std::string("offline")});
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "orlix/json/record.h"
#include "orlix/sync/sync_status_records.h"

namespace orlix::sync {

struct SyncResolutionReply {
  std::optional<SyncSummary> sync;
  std::optional<std::string> sync_error_code;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::SyncResolutionReply> {
  using T = sync::SyncResolutionReply;
  static constexpr std::string_view name = "SyncResolutionReply";
  static constexpr auto fields = std::tuple{
      optional("sync", &T::sync),
      optional("syncErrorCode", &T::sync_error_code),
  };
};

}  // namespace orlix::json
