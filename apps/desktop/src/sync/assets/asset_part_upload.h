// The transfer of one part of an encrypted container: read it, skip it when the service already holds it with
// the same size and checksum, ask the sync service for a presigned PUT, send the bytes straight to the object
// storage, and report the entity tag it answered back to the service.
//   auto done = assets::upload_asset_part(context, asset_id, container, 2, part_size, part_size, completed);
// Nothing is kept: whether a part is stored is known only from the next upload session. Blocks on the file,
// the network and `stop` (which makes a request in flight fail): run it off the GTK thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stop_token>
#include <string>
#include <string_view>

#include "orlix/core/expected.h"
#include "orlix/core/result.h"
#include "orlix/sync/asset_transfer.h"
#include "orlix/sync/asset_transfer_error.h"
#include "sync/assets/asset_upload_context.h"

namespace orlix::sync::assets {

inline constexpr std::size_t kEtagMaxBytes = 256;

// Exactly `length` bytes of `container` from `offset`; an IO error when the file cannot be opened, sought or
// read that far.
Result<std::string> read_container_part(const std::filesystem::path& container, std::uint64_t offset,
                                        std::uint64_t length);

// Part `part_number` (from 1) of `container`. Io when the part cannot be read (before any request); Api with:
// the sync service's error for the authorize and complete requests; InvalidResponse for a refused authorization,
// headers that cannot be sent unchanged, or an entity tag that is missing, empty, over 256 bytes or not visible
// ASCII; Network for a failed PUT (GivenUp when the client's shutdown cut it short); TemporarilyUnavailable
// for a PUT answered outside 2xx.
Expected<void, AssetTransferError> upload_asset_part(const AssetUploadContext& context, std::string_view asset_id,
                                                     const std::filesystem::path& container,
                                                     std::uint32_t part_number, std::uint64_t offset,
                                                     std::uint64_t length,
                                                     const std::map<std::int32_t, CompletedPartState>& completed,
                                                     std::stop_token stop = {});

}  // namespace orlix::sync::assets
