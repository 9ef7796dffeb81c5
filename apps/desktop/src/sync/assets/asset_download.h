// Brings a recording's audio back onto this device from its encrypted copy in the cloud: the sync service hands
// out a presigned GET, the container streams to a temporary file while its size and SHA-256 are checked
// against the service's reply and the recording's stored manifest, and it is decrypted into the recordings
// folder as "synced-<asset id>.<extension>" ("audio" without one), which becomes the recording's file.
//   auto path = assets::download_recording_asset(context);   // at once when the recording's file exists
// Blocks on the database, files and the network: run it on the blocking pool, under the account's sync lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "orlix/core/clock.h"
#include "orlix/core/expected.h"
#include "orlix/db/connection_pool.h"
#include "orlix/sync/asset_transfer_error.h"
#include "orlix/sync/root_key.h"
#include "sync/sync_api_client.h"

namespace orlix::sync::assets {

// Read only; borrows the root key and the clock, which must outlive the download.
struct AssetDownloadContext {
  std::shared_ptr<db::ConnectionPool> db;
  api::SyncApiClient client;  // signed with this device's identity
  std::string account_scope;  // the recording's owner key
  std::int64_t recording_id = 0;
  std::filesystem::path recordings_folder;
  std::string device_id;
  const RootKey* root_key = nullptr;
  const time::Clock* clock = &time::system_clock();  // "now" of the presigned expiry check
};

// The path of the recording's audio file. Database when the recording is not the account's live one (or the
// final row update fails, the decrypted file then staying); Integrity without a remote asset, or with a stored
// manifest that does not read, fails its checks or names another asset, or a reply that disagrees with it;
// Api with the download request's error, or InvalidResponse (reply checks, presigned request, a body longer or
// shorter than announced or with another digest), Network, TemporarilyUnavailable (a store status outside 2xx,
// the temporary container not writable); Io or Integrity from the decryption. After a failure the row is
// unchanged and no temporary file remains.
Expected<std::string, AssetTransferError> download_recording_asset(const AssetDownloadContext& context);

}  // namespace orlix::sync::assets
