// The readers of the sync records kept as stored text or read from a reply on their own, and the writer of the
// device list the sync commands return, under the names their callers use. They are the record layer's
// readers and writers (orlix/json/record.h): unknown keys skipped, a key met twice "duplicate field `k`", the
// first required key missing "missing field `k`", the array form accepted, anything but white space after the
// value "trailing characters". Reading checks JSON types only; callers run the record's validate() afterwards.
//   Result<SyncHeader> h = sync::json_read_sync_header(conflict.remote_header_json);
// Pure; safe on any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/device_summary.h"
#include "orlix/sync/protocol.h"

namespace orlix::sync {

Result<SyncHeader> json_read_sync_header(std::string_view stored);
Result<AudioAssetManifest> json_read_audio_asset_manifest(std::string_view stored);
Result<AssetUploadSessionResponse> json_read_asset_upload_session(std::span<const std::uint8_t> body);

// Appends the devices as a JSON array in list order ("[]" for none); a device that is not revoked has
// "revokedAt":null.
void json_write_device_summary_list(std::string& out, const std::vector<DeviceSummary>& devices);

}  // namespace orlix::sync
