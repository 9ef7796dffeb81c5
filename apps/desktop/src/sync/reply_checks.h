// The consistency checks of the sync service's replies. A reply that fails one is discarded whole: callers
// turn false into SyncApiError::InvalidResponse. Pure; safe on any thread.
//   if (!api::status_is_consistent(status)) return SyncApiError(SyncApiError::Kind::InvalidResponse);
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "orlix/sync/device_summary.h"
#include "orlix/sync/realm_records.h"

namespace orlix::sync::api {

// Protocol 1; a realm has a key epoch of at least 1, no realm epoch 0 and no rotation; 0 <= ackCursor <=
// latestCursor; a rotation owned by this device is pending; a revoked device or one that needs recovery is
// registered. `available` is not checked.
bool status_is_consistent(const SyncStatusResponse& status);

// A UUID device id; a display name of 1 to 80 characters and an app version of 1 to 32, neither blank;
// schema version 1; a non-negative ack cursor, at most `latest_cursor` when one is given; not both current and
// revoked.
bool valid_device_summary(const DeviceSummary& device, std::optional<std::int64_t> latest_cursor = std::nullopt);

// Protocol 1; 1 to 100 devices, each valid and none twice; exactly one current device, and it is `asked_for`.
bool device_list_is_consistent(const DeviceListResponse& list, std::string_view asked_for);

// Protocol 1; the revoked device is `revoked_id`; the new epoch is the one asked for; a rotation is pending.
bool revocation_is_consistent(const DeviceRevocationResponse& reply, std::string_view revoked_id,
                              std::uint32_t new_key_epoch);

}  // namespace orlix::sync::api
