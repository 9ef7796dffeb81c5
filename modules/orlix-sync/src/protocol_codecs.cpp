/*
 * Binds the generic JSON conversions to concrete sync types. The readers hand back a Result, so
 * malformed input comes back as a failed Result; they call no validate() themselves, which leaves
 * range checks such as SyncHeader::validate() to whoever uses the value.
 */
#include "orlix/sync/protocol_codecs.h"

#include <optional>

#include "orlix/json/convert.h"
#include "orlix/sync/sync_status_records.h"

namespace orlix::sync {

Result<SyncHeader> json_read_sync_header(std::string_view stored) { return json::from_text<SyncHeader>(stored); }

Result<AudioAssetManifest> json_read_audio_asset_manifest(std::string_view stored) {
  return json::from_text<AudioAssetManifest>(stored);
}

Result<AssetUploadSessionResponse> json_read_asset_upload_session(std::span<const std::uint8_t> body) {
  return json::from_bytes<AssetUploadSessionResponse>(body);
}

void json_write_device_summary_list(std::string& out, const std::vector<DeviceSummary>& devices) {
  json::write(out, devices);
}

void AssetStorageStatusResponse::serialize(std::string& out, const std::optional<AssetStorageStatusResponse>& status) {
  json::write(out, status);
}

}  // namespace orlix::sync
