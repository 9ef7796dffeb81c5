// The encrypted container of a recording about to be uploaded: the one an earlier attempt left on disk when it
// is still intact and of the current key epoch, else a new one built under the same asset id and recorded in
// the transfer bookkeeping.
//   auto prepared = assets::prepare_asset_container(context, candidate);   // path and manifest
// Blocks on files and the database (encryption streams the recording in 8 MiB chunks).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "orlix/core/expected.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/asset_transfer_error.h"
#include "sync/assets/asset_upload_context.h"

namespace orlix::sync::assets {

struct PreparedContainer {
  std::filesystem::path path;
  AudioAssetManifest manifest;
};

// A reused container writes nothing to the database. Otherwise: Io when the recording cannot be measured, the
// folder cannot be made or the encryption fails on files; Integrity when the asset id is not a UUID, the
// encryption finds the recording changed, or the manifest fails its checks; Database when the transfer row or
// the recording's state cannot be written (the row is upserted as 'uploading', keeping its attempts).
Expected<PreparedContainer, AssetTransferError> prepare_asset_container(const AssetUploadContext& context,
                                                                        const UploadCandidate& candidate);

// The container of the candidate's transfer row when it is a regular file of the manifest's size, the manifest
// is valid, names the asset and the context's key epoch, and the file's SHA-256 matches; a container that fails
// any of these is removed and none is returned. Database when the row cannot be read, Integrity when its
// manifest does not read (the row is left as it is), Io when the digest cannot be computed.
Expected<std::optional<PreparedContainer>, AssetTransferError> find_reusable_container(
    const AssetUploadContext& context, const UploadCandidate& candidate);

// The extension the manifest records for `file_path`: its last extension lower-cased, when it is 1 to 12 ASCII
// letters and digits; none otherwise.
std::optional<std::string> manifest_file_extension(const std::filesystem::path& file_path);

}  // namespace orlix::sync::assets
