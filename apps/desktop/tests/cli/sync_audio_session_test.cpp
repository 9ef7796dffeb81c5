// A recording's audio between two devices of one account end to end: each device an `orlix-cli session`
// process with its own HOME and keyring, against the fake sync service and the fake object store (real TLS on
// port 443 of a loopback address) of this test process. A uploads the audio of a finished capture, B fetches
// it on request, A removes the cloud copy; the store only ever holds ciphertext and never sees the sync
// service's credentials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "orlix/json/convert.h"
#include "sync_audio_cli_devices.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

// A header the sync service authenticates requests with: the bearer token or one of the device's own.
bool is_sync_credential(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name == "authorization" || name.starts_with("x-orlix-");
}

// The names of the files in `folder` and below; none when it does not exist.
std::vector<std::string> files_under(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code absent;
  for (std::filesystem::recursive_directory_iterator it(folder, absent), end; !absent && it != end; ++it) {
    if (it->is_regular_file()) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class SyncAudioSession : public SyncAudioCliDevices {};

TEST_F(SyncAudioSession, AudioUploadedByOneDeviceIsFetchedByTheOtherAndItsCloudCopyRemoved) {
  SyncCliDevice& a = *a_;
  SyncCliDevice& b = *b_;
  a.start();
  b.start();
  const auto enabled = a.ok("enable_encrypted_sync", R"({"expectedAuthGeneration":1})");
  ASSERT_TRUE(enabled.is_object() && enabled["recoveryCode"].is_string()) << enabled;
  b.ok("import_sync_recovery_code",
       R"({"recoveryCode":")" + enabled["recoveryCode"].get<std::string>() + R"(","expectedAuthGeneration":1})");

  // A finished capture on A; with audio sync on, A's next sync uploads its audio in parts.
  const std::string wav = captured_wav();
  const auto wav_path = a.make_recorded_note(1, "Dock crane inspection", "The dock crane passed its inspection", wav);
  const auto storage = a.ok("set_sync_audio_enabled", R"({"enabled":true,"expectedAuthGeneration":1})");
  EXPECT_EQ(storage["available"], true) << storage;
  EXPECT_EQ(storage["usedBytes"], 0) << storage;
  const auto uploaded = a.sync_now();
  EXPECT_EQ(uploaded["audioUploaded"], 1) << uploaded;
  EXPECT_EQ(uploaded["audioFailed"], 0) << uploaded;
  EXPECT_TRUE(uploaded["audioErrorCode"].is_null()) << uploaded;
  EXPECT_EQ(recordings_of(a, 1)[0]["syncAssetState"], "local_and_remote");
  EXPECT_EQ(files_under(a.recordings_dir() / ".sync-assets"), std::vector<std::string>{})
      << "the encrypted container goes once uploaded";

  const auto assets = sync_.completed_assets(std::string(kSyncCliAccount));
  ASSERT_EQ(assets.size(), 1u);
  const std::string& asset_id = assets.front();
  const auto stored = store_->object(FakeSyncService::asset_object_path(std::string(kSyncCliAccount), asset_id));
  ASSERT_TRUE(stored);
  EXPECT_GT(stored->size(), wav.size());
  EXPECT_GT(store_requests_of("PUT"), 2u) << "the audio went in several parts";
  // Neither the file, nor its header, nor any stretch of its samples lies at the store in the clear.
  EXPECT_FALSE(store_->holds_bytes(wav));
  EXPECT_FALSE(store_->holds_bytes(std::string_view(wav).substr(0, 44)));
  for (std::size_t offset = 44; offset + 64 <= wav.size(); offset += wav.size() / 16) {
    EXPECT_FALSE(store_->holds_bytes(std::string_view(wav).substr(offset, 64))) << "samples at " << offset;
  }

  // B learns of the recording with its note, without the audio, and fetches and decrypts it on request.
  b.sync_now();
  const auto on_b = recordings_of(b, note_titled(b, "Dock crane inspection"));
  ASSERT_EQ(on_b.size(), 1u) << on_b;
  EXPECT_EQ(on_b[0]["filePath"], "") << on_b;
  EXPECT_EQ(on_b[0]["syncAssetState"], "remote_encrypted") << on_b;
  EXPECT_EQ(on_b[0]["remoteAssetAvailable"], true) << on_b;
  const std::string download_args = recording_args(on_b[0]["recordingId"].get<std::int64_t>());
  const auto fetched = b.ok("download_synced_recording_audio", download_args);
  ASSERT_TRUE(fetched.is_string()) << fetched;
  const std::filesystem::path fetched_path = fetched.get<std::string>();
  EXPECT_EQ(fetched_path.filename(), "synced-" + asset_id + ".wav");
  EXPECT_EQ(fetched_path.parent_path(), b.recordings_dir());
  EXPECT_TRUE(read_file(fetched_path) == wav) << "the fetched audio differs from A's capture";
  EXPECT_EQ(recordings_of(b, note_titled(b, "Dock crane inspection"))[0]["syncAssetState"], "local_and_remote");
  EXPECT_EQ(files_under(b.recordings_dir()), std::vector<std::string>{fetched_path.filename().string()})
      << "neither the downloaded container nor a partial audio file stays";
  // Asked again, B answers with the file it now holds and fetches nothing.
  EXPECT_EQ(store_requests_of("GET"), 1u);
  EXPECT_EQ(b.ok("download_synced_recording_audio", download_args), fetched);
  EXPECT_EQ(store_requests_of("GET"), 1u);
  // B frees the disk space, and fetches the audio back when asked once more.
  EXPECT_TRUE(b.ok("delete_local_recording_audio", download_args).is_null());
  EXPECT_FALSE(std::filesystem::exists(fetched_path));
  EXPECT_EQ(recordings_of(b, note_titled(b, "Dock crane inspection"))[0]["syncAssetState"], "pruned_local");
  EXPECT_EQ(b.ok("download_synced_recording_audio", download_args), fetched);
  EXPECT_EQ(store_requests_of("GET"), 2u);
  EXPECT_TRUE(read_file(fetched_path) == wav);

  // A removes the cloud copy: the store no longer holds it, and A's recording is its own alone again.
  const auto removed = a.ok("delete_cloud_recording_audio", R"({"recordingId":1,"expectedAuthGeneration":1})");
  EXPECT_TRUE(removed.is_object() && removed.contains("pushed")) << removed;
  EXPECT_TRUE(sync_.completed_assets(std::string(kSyncCliAccount)).empty());
  EXPECT_EQ(store_->paths(), std::vector<std::string>{});
  const auto on_a = recordings_of(a, 1);
  ASSERT_EQ(on_a.size(), 1u) << on_a;
  EXPECT_EQ(on_a[0]["syncAssetState"], "local_only") << on_a;
  EXPECT_EQ(on_a[0]["remoteAssetAvailable"], false) << on_a;
  EXPECT_TRUE(read_file(wav_path) == wav) << "A's own audio stays";
  // B hears of it with its next sync and keeps the copy it fetched.
  b.sync_now();
  const auto after_on_b = recordings_of(b, note_titled(b, "Dock crane inspection"));
  ASSERT_EQ(after_on_b.size(), 1u) << after_on_b;
  EXPECT_EQ(after_on_b[0]["syncAssetState"], "local_only") << after_on_b;
  EXPECT_EQ(after_on_b[0]["remoteAssetAvailable"], false) << after_on_b;
  EXPECT_TRUE(read_file(fetched_path) == wav);

  // The store was sent the presigned requests alone: no bearer token, no device id or signature.
  for (const auto& request : store_->requests()) {
    for (const auto& header : request.headers) {
      EXPECT_FALSE(is_sync_credential(header.name)) << request.method << " " << request.path << ": " << header.name;
    }
  }

  a.stop();
  b.stop();
  for (SyncCliDevice* device : {&a, &b}) {
    EXPECT_EQ(count_of(device->stderr_text(), "keyring is unavailable"), 0u) << device->stderr_text();
  }
  EXPECT_TRUE(sync_.plaintexts_never_seen({"Dock crane inspection", "The dock crane passed its inspection"}));
}

}  // namespace
}  // namespace orlix::testing
