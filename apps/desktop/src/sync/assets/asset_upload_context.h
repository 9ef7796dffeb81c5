// What one sync run hands to every recording upload of its audio batch, and the names of the container files.
//   assets::AssetUploadContext context{.db = pool, .account_scope = owner_key, .recordings_folder = folder,
//                                      .client = client, .device_id = id, .root_key = &key, .key_epoch = 3};
// Read-only and shared by the uploads of one run; it borrows the root key and the clock, which must outlive it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/db/connection_pool.h"
#include "orlix/sync/root_key.h"
#include "sync/sync_api_client.h"

namespace orlix::sync::assets {

struct AssetUploadContext {
  std::shared_ptr<db::ConnectionPool> db;
  std::string account_scope;  // the account's owner key: the transfers' account scope and the recordings' owner
  std::filesystem::path recordings_folder;
  api::SyncApiClient client;  // signed with this device's identity
  std::string device_id;
  const RootKey* root_key = nullptr;
  std::uint32_t key_epoch = 0;
  const time::Clock* clock = &time::system_clock();  // "now" of the bookkeeping and of the presigned expiries
};

// One recording to upload, with the asset id it travels under.
struct UploadCandidate {
  std::int64_t recording_id = 0;
  std::string file_path;
  std::string asset_id;
  std::string asset_state;  // the recording's sync_asset_state before this run's attempt
};

// The folder of the encrypted containers inside the recordings folder.
inline std::filesystem::path asset_container_folder(const std::filesystem::path& recordings_folder) {
  return recordings_folder / ".sync-assets";
}

}  // namespace orlix::sync::assets
