// The failures the audio transfers answer most, and the clean-up of a partial file whose own failure changes
// nothing.
#pragma once

#include <filesystem>
#include <system_error>

#include "orlix/sync/asset_transfer_error.h"

namespace orlix::sync::assets {

inline AssetTransferError transfer_error(AssetTransferError::Kind kind) { return AssetTransferError(kind); }
inline AssetTransferError api_error(SyncApiError::Kind kind) { return AssetTransferError(SyncApiError(kind)); }

inline void remove_ignoring_failure(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace orlix::sync::assets
