/*
 * Brings a recording's audio back from a fake object store by way of a fake sync service, and
 * checks what is returned, stored and left on disk. The fixture first performs a real upload and
 * then deletes the local file, so that the database row, the manifest and the stored container
 * agree; each test then spoils one of them. A download goes through the row and its manifest, the
 * service's reply, the store's body and finally the new file. The tests pin the error code for
 * each stage and check that no later stage was reached or partial file left.
 */
#include "sync/assets/asset_download.h"

#include <gtest/gtest.h>

#include "orlix/json/convert.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/asset_host_allow_list.h"
#include "orlix/sync/asset_requests.h"
#include "sync/assets/asset_transfer_fixture.h"
#include "sync/assets/asset_upload.h"
#include "test_support.h"

namespace orlix::sync::assets {
namespace {

using orlix::testing::read_file;
using sync::testing::AssetTransferTest;
using sync::testing::kAccount;

// The cast to `unsigned char` is needed because `std::toupper` is undefined for negative values,
// which a plain `char` may hold.
std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const std::string kWav = "RIFF\x24\x00\x00\x00WAVEfmt the words another device recorded";

// `uploaded_elsewhere` fills `asset_id_` and `manifest_`, so it has to run before `honest_reply`
// or `script_reply`, which build on them.
class AssetDownloadTest : public AssetTransferTest {
 protected:
  // A recording uploaded from this folder whose local file is then gone, as on another device of the account.
  std::int64_t uploaded_elsewhere(std::string_view name = "meeting.m4a") {
    const auto id = seed_recording(name, kWav);
    // Exactly one upload is expected, so nothing else may be pending when this is called.
    EXPECT_EQ(upload_pending_assets(upload_context()).uploaded, 1u);
    std::filesystem::remove(recordings_ / name);
    // Read back only after the upload, which is what fills these two columns.
    asset_id_ = recording_column(id, "remote_asset_id");
    manifest_ = json::from_text<AudioAssetManifest>(recording_column(id, "remote_asset_manifest_json")).value();
    return id;
  }
  std::string download(std::int64_t id) {
    auto path = download_recording_asset(download_context(id));
    return path ? "ok:" + *path : "err:" + std::string(path.error().code());
  }
  // The download reply the service would give, for tests to change and script.
  AssetDownloadResponse honest_reply() const {
    // Agrees with the stored manifest in id, digest and size, and expires 600 s after the
    // fixture's time. The URL needs its query: an authorization without one is refused.
    return {.protocol_version = 1, .asset_id = asset_id_, .ciphertext_sha256 = manifest_.ciphertext_sha256,
            .encrypted_size = manifest_.encrypted_size,
            .authorization = {.protocol_version = 1, .method = "GET",
                              .url = store_->url(orlix::testing::FakeSyncService::asset_object_path(
                                                     std::string(kAccount), asset_id_) + "?X-Amz-Signature=1"),
                              .expires_at = sync::testing::kAssetNow + std::chrono::seconds(600)}};
  }
  void script_reply(const AssetDownloadResponse& reply) {
    service_.script("GET", "/assets/" + asset_id_ + "/download",
                    {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = json::to_text(reply)});
  }
  // Stays at 0 when a download was refused before the service was asked, which is how the tests
  // prove the order of the checks.
  std::size_t downloads_asked() const { return service_requests_ending("/download"); }
  // Looks for ".part" files, the form a download has before it is complete, in subfolders as well.
  bool no_temporary_files() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(recordings_)) {
      if (entry.path().extension() == ".part") return false;
    }
    return true;
  }

  std::string asset_id_;
  AudioAssetManifest manifest_;
};

TEST_F(AssetDownloadTest, BringsTheAudioBackAsTheRecordingsFile) {
  const auto id = uploaded_elsewhere();
  // Taken before the download and compared after it: fetching the audio is no edit of the
  // recording and must not move its time of change.
  const std::string updated_at = recording_column(id, "updated_at");
  // The new name is built from the asset id and keeps only the extension of the old one.
  const std::string synced = (recordings_ / ("synced-" + asset_id_ + ".m4a")).string();
  EXPECT_EQ(download(id), "ok:" + synced);
  EXPECT_EQ(read_file(synced), kWav);
  EXPECT_EQ(recording_column(id, "file_path"), synced);
  EXPECT_EQ(recording_column(id, "sync_asset_state"), "local_and_remote");
  EXPECT_EQ(recording_column(id, "updated_at"), updated_at);
  EXPECT_EQ(recording_column(id, "remote_asset_id"), asset_id_);
  EXPECT_TRUE(no_temporary_files());
  // The presigned URL is the whole permission, so the account's credentials must not reach the
  // store.
  EXPECT_EQ(store_requests_with_credentials(), 0u);

  // The row now points to the new file, so this call returns it and the count of requests stays at
  // 1.
  EXPECT_EQ(download(id), "ok:" + synced);  // the second time from disk
  EXPECT_EQ(downloads_asked(), 1u);
}

TEST_F(AssetDownloadTest, ARecordingWithoutExtensionComesBackAsAudio) {
  const auto id = uploaded_elsewhere("noext");
  EXPECT_EQ(download(id), "ok:" + (recordings_ / ("synced-" + asset_id_ + ".audio")).string());
}

// This recording was never uploaded and has no remote asset, yet the call succeeds: a local file
// that exists is enough.
TEST_F(AssetDownloadTest, AnExistingFileIsReturnedWithoutAskingAnyone) {
  const auto id = seed_recording("here.wav", kWav);
  EXPECT_EQ(download(id), "ok:" + (recordings_ / "here.wav").string());
  EXPECT_TRUE(service_.requests().empty());
}

TEST_F(AssetDownloadTest, OnlyTheAccountsLiveRecordingsAreDownloaded) {
  const auto id = uploaded_elsewhere();
  exec("UPDATE recordings SET deleted_at = created_at WHERE id = ?", {db::SqlValue(id)});
  EXPECT_EQ(download(id), "err:audio_database");
  // Clears `deleted_at` again, so that the foreign owner is the only reason left for the refusal.
  // Deleted, foreign and unknown recordings all give the same code.
  exec("UPDATE recordings SET deleted_at = NULL, owner_key = 'auth:https://clerk.example:user_2' WHERE id = ?",
       {db::SqlValue(id)});
  EXPECT_EQ(download(id), "err:audio_database");
  EXPECT_EQ(download(999), "err:audio_database");
  EXPECT_EQ(downloads_asked(), 0u);
}

TEST_F(AssetDownloadTest, TheStoredManifestMustDescribeTheAssetBeforeAnythingIsAsked) {
  const auto id = uploaded_elsewhere();
  const std::string manifest_json = recording_column(id, "remote_asset_manifest_json");
  struct Case {
    const char* name;
    db::SqlValue asset_id, manifest;
  };
  // The id in the row must equal the one in the manifest byte for byte: the same id in capitals is
  // refused like a different one.
  const Case cases[] = {
      {"no_remote_asset", db::SqlValue(), db::SqlValue(manifest_json)},
      {"no_manifest", db::SqlValue(asset_id_), db::SqlValue()},
      {"unreadable_manifest", db::SqlValue(asset_id_), db::SqlValue("{")},
      {"manifest_of_the_asset_in_other_case", db::SqlValue(upper_case(asset_id_)), db::SqlValue(manifest_json)},
      {"manifest_of_another_asset", db::SqlValue(uuid::new_v7()), db::SqlValue(manifest_json)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes both columns every time, so no case inherits a value from the one before.
    exec("UPDATE recordings SET remote_asset_id = ?, remote_asset_manifest_json = ? WHERE id = ?",
         {c.asset_id, c.manifest, db::SqlValue(id)});
    EXPECT_EQ(download(id), "err:audio_integrity");
  }
  EXPECT_EQ(downloads_asked(), 0u);
}

TEST_F(AssetDownloadTest, TheReplyIsCheckedAgainstTheManifestAndItsOwnLimits) {
  const auto id = uploaded_elsewhere();
  struct Case {
    const char* name;
    std::function<void(AssetDownloadResponse&, AudioAssetManifest&)> change;
    std::string expect;
  };
  // A manifest of 6,400 chunks of 8 MiB whose container is exactly 50 GiB (+ `extra` bytes of plaintext).
  auto huge = [](AudioAssetManifest& m, std::uint64_t extra) {
    // A container is its plaintext plus 46 bytes and 48 for each chunk. With `extra` 0 the
    // plaintext is 53,687,091,200 - 46 - 307,200 = 53,686,783,954 bytes, which needs all 6,400
    // chunks. `extra` raises both sizes alike, so the manifest stays consistent and only the 50
    // GiB limit decides.
    m.chunk_size = 8'388'608;
    m.chunk_count = 6'400;
    m.plaintext_size = 53'687'091'200 - 46 - 48 * 6'400 + extra;
    m.encrypted_size = 53'687'091'200 + extra;
  };
  // A reply that contradicts the stored manifest gives "audio_integrity"; one that breaks a rule
  // of its own gives "audio_invalid_response". `change` receives both objects because the limit
  // and digest-case rows must alter them together, or the comparison with the manifest would fail
  // first.
  const Case cases[] = {
      {"one_byte_larger", [](auto& r, auto&) { r.encrypted_size += 1; }, "err:audio_integrity"},
      {"other_digest", [](auto& r, auto&) { r.ciphertext_sha256[0] = r.ciphertext_sha256[0] == 'a' ? 'b' : 'a'; },
       "err:audio_integrity"},
      {"protocol_2", [](auto& r, auto&) { r.protocol_version = 2; }, "err:audio_invalid_response"},
      {"above_50_gib", [&](auto& r, auto& m) { huge(m, 1); r.encrypted_size = m.encrypted_size; },
       "err:audio_invalid_response"},
      // Passes the size check; the store then has no such object.
      {"exactly_50_gib", [&](auto& r, auto& m) {
         huge(m, 0);
         r.encrypted_size = m.encrypted_size;
         r.authorization.url = store_->url("/missing?x=1");
       }, "err:audio_storage_unavailable"},
      {"put_authorization", [](auto& r, auto&) { r.authorization.method = "PUT"; }, "err:audio_invalid_response"},
      {"expired_authorization", [](auto& r, auto&) { r.authorization.expires_at = sync::testing::kAssetNow; },
       "err:audio_invalid_response"},
      {"unusable_header", [](auto& r, auto&) { r.authorization.headers = {{"x-amz-meta", "caf\xC3\xA9"}}; },
       "err:audio_invalid_response"},
      {"upper_case_digest_everywhere", [](auto& r, auto& m) {
         m.ciphertext_sha256 = upper_case(m.ciphertext_sha256);
         r.ciphertext_sha256 = m.ciphertext_sha256;
       }, "err:audio_invalid_response"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AssetDownloadResponse reply = honest_reply();
    AudioAssetManifest manifest = manifest_;
    c.change(reply, manifest);
    // Stored again for every case, since an earlier one may have left its altered manifest in the
    // row.
    exec("UPDATE recordings SET remote_asset_manifest_json = ? WHERE id = ?",
         {db::SqlValue(json::to_text(manifest)), db::SqlValue(id)});
    script_reply(reply);
    EXPECT_EQ(download(id), c.expect);
    // A failed download leaves the asset state as it was, so the recording can be tried again.
    EXPECT_EQ(recording_column(id, "sync_asset_state"), "local_and_remote");
    EXPECT_TRUE(no_temporary_files());
  }
}

TEST_F(AssetDownloadTest, TheBodyMustBeExactlyTheAnnouncedContainer) {
  const auto id = uploaded_elsewhere();
  const std::string container =
      *store_->object(orlix::testing::FakeSyncService::asset_object_path(std::string(kAccount), asset_id_));
  std::string altered = container;
  // Flips one bit and keeps the length, so a check of the size alone would miss it. The other two
  // bodies are one byte too long and one too short.
  altered[70] ^= 1;
  for (const auto& body : {container + "x", altered, container.substr(0, container.size() - 1)}) {
    store_->script("GET", {.status = 200, .body = body});
    EXPECT_EQ(download(id), "err:audio_invalid_response");
    EXPECT_TRUE(no_temporary_files());
  }
  // The row still names the deleted original, and nothing was put in its place.
  const std::string file_path = recording_column(id, "file_path");
  EXPECT_FALSE(std::filesystem::exists(file_path));
}

TEST_F(AssetDownloadTest, StoreAndNetworkFailuresKeepTheirCodes) {
  const auto id = uploaded_elsewhere();
  store_->script("GET", {.status = 403});
  EXPECT_EQ(download(id), "err:audio_storage_unavailable");

  // The store answered, then its body broke off: the storage failed, not the network.
  const std::string object = orlix::testing::FakeSyncService::asset_object_path(std::string(kAccount), asset_id_);
  // Announces the full size but sends only 10 bytes.
  store_->break_off_body(object, store_->object(object)->substr(0, 10), manifest_.encrypted_size);
  EXPECT_EQ(download(id), "err:audio_storage_unavailable");
  EXPECT_TRUE(no_temporary_files());

  // Nothing listens on this allowed address.
  orlix::testing::ScopedEnv hosts(kAllowedAssetHostsVariable, "127.0.0.99");
  // The address is on the allow list, so the reply passes the host check and the failure comes
  // from the connection itself: "offline", not "audio_invalid_response".
  AssetDownloadResponse reply = honest_reply();
  reply.authorization.url = "https://127.0.0.99/k?x=1";
  script_reply(reply);
  EXPECT_EQ(download(id), "err:offline");

  // Here the service itself fails before it hands out an authorization, and that too is reported
  // as unavailable storage.
  service_.script("GET", "/assets/" + asset_id_ + "/download", {.status = 503});
  EXPECT_EQ(download(id), "err:audio_storage_unavailable");
  EXPECT_TRUE(no_temporary_files());
}

}  // namespace
}  // namespace orlix::sync::assets
