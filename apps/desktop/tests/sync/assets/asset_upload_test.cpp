/*
 * Runs whole upload batches against the fake service and store and checks what they leave in the
 * recordings row, the sync_asset_transfers row and the container file. A run picks eligible
 * recordings, encrypts each into a container described by a manifest, opens a session and sends
 * the parts. Success moves the manifest to the recording and removes the transfer row and the
 * container. A failed session keeps both for the next run, so several tests script a failure first
 * to get at them. A scripted reply has to be set before the run that should meet it.
 */
#include "sync/assets/asset_upload.h"

#include <gtest/gtest.h>

#include <thread>

#include "orlix/json/convert.h"
#include "orlix/net/testing/refusing_port.h"
#include "orlix/sync/asset.h"
#include "orlix/sync/asset_requests.h"
#include "sync/assets/asset_container_preparation.h"
#include "sync/assets/asset_transfer_fixture.h"

namespace orlix::sync::assets {
namespace {

using orlix::testing::read_file;
using sync::testing::AssetTransferTest;
using sync::testing::kAssetScope;

const std::string kUploadedWav = "RIFF\x24\x00\x00\x00WAVEfmt the spoken words of a private meeting";

std::string ascii_upper(std::string text) {
  // Changes a to z only; the digits and hyphens of an asset id stay as they are.
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// Puts an outcome into one comparable text, uploaded/failed/code: "0/1/offline" is no upload, one
// failure and its code, and "none" stands for no code.
std::string outcome_text(const UploadBatchOutcome& o) {
  return std::to_string(o.uploaded) + "/" + std::to_string(o.failed) + "/" + o.error_code.value_or("none");
}

class AssetUploadTest : public AssetTransferTest {
 protected:
  // Each call builds a fresh context and client, so only the database, the files and the fakes
  // carry state from one run to the next.
  UploadBatchOutcome run(std::uint32_t key_epoch = 1) { return upload_pending_assets(upload_context(key_epoch)); }
  std::string transfer(std::string_view column) {
    return scalar("SELECT " + std::string(column) + " FROM sync_asset_transfers");
  }
  std::filesystem::path container_of(const std::string& asset_id) {
    return recordings_ / ".sync-assets" / (asset_id + ".oxa");
  }
  // Makes the next upload session fail at the service, after the container and its row were written.
  void fail_next_session(int status = 503) { service_.script("POST", "/assets/uploads", {.status = status}); }
};

TEST_F(AssetUploadTest, NothingEligibleWritesNothing) {
  EXPECT_EQ(outcome_text(run()), "0/0/none");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_asset_transfers"), "0");
  EXPECT_TRUE(service_.requests().empty());
}

// Each of the six recordings starts out eligible or nearly so and is then spoiled in one respect.
// None of them may count as a failure: they are not candidates at all.
TEST_F(AssetUploadTest, OnlyLiveLinkedRecordingsOfTheAccountsNotesWithAFileAreSelected) {
  const auto blank = seed_recording("", "");
  // Seeding without a name stores an empty path; three spaces check that a path of blanks counts
  // as no file too.
  exec("UPDATE recordings SET file_path = '   ' WHERE id = ?", {db::SqlValue(blank)});
  const auto detached = seed_recording("detached.wav", kUploadedWav);
  exec("DELETE FROM note_recordings WHERE recording_id = ?", {db::SqlValue(detached)});
  const auto unlinked = seed_recording("unlinked.wav", kUploadedWav);
  exec("DELETE FROM sync_entity_links WHERE local_id = ?", {db::SqlValue(unlinked)});
  const auto deleted = seed_recording("deleted.wav", kUploadedWav);
  exec("UPDATE recordings SET deleted_at = created_at WHERE id = ?", {db::SqlValue(deleted)});
  const auto remote = seed_recording("remote.wav", kUploadedWav);
  // The state still says local_only, but the remote asset id alone is enough to rule the recording
  // out.
  exec("UPDATE recordings SET remote_asset_id = '01954a3c-0000-7000-8000-0000000000ff', sync_asset_state = "
       "'local_only' WHERE id = ?",
       {db::SqlValue(remote)});
  const auto other = seed_recording("other.wav", kUploadedWav);
  // The fixture's account scope ends in user_1, so this recording belongs to another account.
  exec("UPDATE recordings SET owner_key = 'auth:https://clerk.example:user_2' WHERE id = ?", {db::SqlValue(other)});

  EXPECT_EQ(outcome_text(run()), "0/0/none");
  EXPECT_TRUE(service_.requests().empty());
}

TEST_F(AssetUploadTest, AFirstUploadLeavesOnlyTheRemoteAssetBehind) {
  // The upper-case extension is deliberate: the manifest has to carry it as "wav".
  const auto id = seed_recording("meeting.WAV", kUploadedWav);
  EXPECT_EQ(outcome_text(run()), "1/0/none");

  const std::string asset_id = recording_column(id, "remote_asset_id");
  EXPECT_TRUE(uuid::is_uuid_text(asset_id)) << asset_id;
  EXPECT_EQ(recording_column(id, "sync_asset_state"), "local_and_remote");
  auto manifest = json::from_text<AudioAssetManifest>(recording_column(id, "remote_asset_manifest_json"));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->asset_id, asset_id);
  EXPECT_EQ(manifest->plaintext_size, kUploadedWav.size());
  EXPECT_EQ(manifest->original_file_extension, "wav");
  // The manifest now lives in the recording's row, so neither the transfer row nor the container
  // is needed any more.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_asset_transfers"), "0");
  EXPECT_FALSE(std::filesystem::exists(container_of(asset_id)));

  EXPECT_EQ(service_.completed_assets(std::string(sync::testing::kAccount)), std::vector<std::string>{asset_id});
  const auto stored = store_->object(orlix::testing::FakeSyncService::asset_object_path(
      std::string(sync::testing::kAccount), asset_id));
  ASSERT_TRUE(stored);
  // The store holds the encrypted container, so its size is compared with encrypted_size and not
  // with the size of the recording.
  EXPECT_EQ(stored->size(), manifest->encrypted_size);
  EXPECT_FALSE(store_->holds_bytes("the spoken words"));
  EXPECT_EQ(store_requests_with_credentials(), 0u);
  EXPECT_TRUE(service_.plaintexts_never_seen({"the spoken words"}));

  EXPECT_EQ(outcome_text(run()), "0/0/none");  // never uploaded again
}

TEST_F(AssetUploadTest, AFailedAttemptIsMarkedAndTheNextRunReusesItsContainer) {
  const auto id = seed_recording("a.wav", kUploadedWav);
  // The session is requested after the container was written, so this failure leaves a complete
  // transfer to resume.
  fail_next_session();
  EXPECT_EQ(outcome_text(run()), "0/1/audio_storage_unavailable");
  EXPECT_EQ(transfer("status"), "failed_retryable");
  EXPECT_EQ(transfer("attempts"), "1");
  EXPECT_EQ(transfer("last_error"), "audio_storage_unavailable");
  EXPECT_EQ(recording_column(id, "sync_asset_state"), "failed_retryable");
  const std::string asset_id = transfer("asset_id");
  // Kept to compare byte for byte after the second run.
  const std::string container = read_file(container_of(asset_id));

  // A different status shows that the second run reports its own error while the attempts go from
  // 1 to 2.
  fail_next_session(429);
  EXPECT_EQ(outcome_text(run()), "0/1/rate_limited");
  EXPECT_EQ(transfer("asset_id"), asset_id);
  EXPECT_EQ(transfer("attempts"), "2");
  EXPECT_EQ(read_file(container_of(asset_id)), container);  // not encrypted again (fresh nonces would differ)

  // Nothing is scripted now, so the third run completes under the asset id chosen by the first.
  EXPECT_EQ(outcome_text(run()), "1/0/none");
  EXPECT_EQ(recording_column(id, "remote_asset_id"), asset_id);
}

// In each case the first run fails and leaves a container, which is then made unusable. The second
// run has to rebuild it and fails as well, and the third succeeds.
TEST_F(AssetUploadTest, AContainerThatNoLongerFitsIsRebuiltUnderTheSameAssetId) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    // The key epoch of the second and third runs; the first always uses 1.
    std::uint32_t next_epoch;
  };
  const Case cases[] = {
      {"deleted", [](const auto& p) { std::filesystem::remove(p); }, 1},
      {"truncated", [](const auto& p) { std::filesystem::resize_file(p, 40); }, 1},
      {"altered", [](const auto& p) {
         std::string bytes = read_file(p);
         // Flips one bit and keeps the length, so a check of the file size alone would miss it.
         bytes[60] ^= 1;
         orlix::testing::write_file(p, bytes);
       }, 1},
      {"key_epoch_changed", [](const auto&) {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id = seed_recording(std::string(c.name) + ".wav", kUploadedWav);
    fail_next_session();
    ASSERT_EQ(outcome_text(run()), "0/1/audio_storage_unavailable");
    const std::string asset_id = transfer("asset_id");
    const auto first = json::from_text<AudioAssetManifest>(transfer("manifest_json")).value();
    c.damage(container_of(asset_id));

    // This run must fail too: a successful one would delete the transfer row, and the rebuilt
    // manifest could not be read from it.
    fail_next_session(409);
    ASSERT_EQ(outcome_text(run(c.next_epoch)), "0/1/audio_conflict");
    EXPECT_EQ(transfer("asset_id"), asset_id);
    EXPECT_EQ(transfer("attempts"), "2");
    const auto rebuilt = json::from_text<AudioAssetManifest>(transfer("manifest_json")).value();
    // A new ciphertext hash proves that the recording was encrypted again, while the equal
    // plaintext hash below shows that its content is the same.
    EXPECT_NE(rebuilt.ciphertext_sha256, first.ciphertext_sha256);
    EXPECT_EQ(rebuilt.key_epoch, c.next_epoch);
    EXPECT_EQ(rebuilt.plaintext_sha256, first.plaintext_sha256);

    // Success also removes the transfer row, so transfer() finds just one row in the next case.
    ASSERT_EQ(outcome_text(run(c.next_epoch)), "1/0/none");
    EXPECT_EQ(recording_column(id, "remote_asset_id"), asset_id);
  }
}

TEST_F(AssetUploadTest, TenRecordingsGoOldestFirstEightARun) {
  std::vector<std::int64_t> ids;
  // Ages run against the insertion order: ids[0] is 10 seconds past the base time and newest,
  // ids[9] is 1 second past it and oldest. Going by id instead of age would upload the wrong
  // eight.
  for (int i = 0; i < 10; ++i) ids.push_back(seed_recording("r" + std::to_string(i) + ".wav", kUploadedWav, std::chrono::seconds(10 - i)));
  EXPECT_EQ(outcome_text(run()), "8/0/none");
  EXPECT_EQ(recording_column(ids[0], "remote_asset_id"), "<null>");  // the two newest wait
  EXPECT_EQ(recording_column(ids[1], "remote_asset_id"), "<null>");
  EXPECT_NE(recording_column(ids[9], "remote_asset_id"), "<null>");
  // The first run took ids[9] down to ids[2], which leaves two for this one.
  EXPECT_EQ(outcome_text(run()), "2/0/none");
}

TEST_F(AssetUploadTest, AStoredAssetIdThatIsNoUuidStopsTheWholeBatch) {
  const auto bad = seed_recording("bad.wav", kUploadedWav);
  // A sound recording in the same batch; it is not uploaded either.
  seed_recording("good.wav", kUploadedWav);
  // The asset id becomes part of the container's file name, so '../data' would lead out of the
  // .sync-assets folder.
  exec("INSERT INTO sync_asset_transfers (account_scope, asset_id, recording_id, direction, container_path, "
       "manifest_json, status, attempts, created_at, updated_at) VALUES (?, '../data', ?, 'upload', '/x.oxa', '{}', "
       "'uploading', 0, 'now', 'now')",
       {db::SqlValue(std::string(kAssetScope)), db::SqlValue(bad)});
  // The second run ends like the first, since the row is left as it was: attempts stays 0 and the
  // service hears nothing.
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(outcome_text(run()), "0/1/audio_integrity");
  EXPECT_EQ(transfer("attempts"), "0");
  EXPECT_TRUE(service_.requests().empty());
}

// Each case lets one run fail to obtain a manifest, opens the real session by hand, and then feeds
// the next run a changed session reply.
TEST_F(AssetUploadTest, SessionRepliesAreCheckedBeforeAnyPartIsRead) {
  struct Case {
    const char* name;
    std::function<void(AssetUploadSessionResponse&)> change;
    std::string expect;
  };
  const Case cases[] = {
      {"asset_id_in_other_case", [](auto& s) { s.asset_id = ascii_upper(s.asset_id); },
       "0/1/audio_integrity"},
      {"other_size", [](auto& s) { s.encrypted_size += 1; s.part_size += 1; }, "0/1/audio_integrity"},
      {"parts_above_64_mib", [](auto& s) { s.part_size = kUploadPartMaxBytes + 1; }, "0/1/audio_integrity"},
      {"parts_of_64_mib", [](auto& s) { s.part_size = kUploadPartMaxBytes; }, "1/0/none"},
      {"already_completed", [](auto& s) {
         s.completed = true;
         s.completed_parts = {{1, s.encrypted_size, "\"e\"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="}};
       }, "1/0/none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id = seed_recording(std::string(c.name) + ".wav", kUploadedWav);
    fail_next_session();
    ASSERT_EQ(outcome_text(run()), "0/1/audio_storage_unavailable");
    const auto manifest = json::from_text<AudioAssetManifest>(transfer("manifest_json")).value();
    // The service opens the session as it would have; only its reply is replaced.
    ASSERT_TRUE(client().send(net::HttpMethod::Post, client().url("/assets/uploads"),
                              json::to_text(AssetUploadSessionRequest{1, std::string(sync::testing::kDeviceId),
                                                                      manifest.asset_id, manifest.encrypted_size,
                                                                      manifest.ciphertext_sha256})));
    // A valid reply to start from: one part that spans the whole container. Each case changes only
    // what it is about.
    AssetUploadSessionResponse session{.protocol_version = 1, .asset_id = manifest.asset_id,
                                       .encrypted_size = manifest.encrypted_size,
                                       .part_size = manifest.encrypted_size, .part_count = 1};
    c.change(session);
    service_.script("POST", "/assets/uploads",
                    {.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = json::to_text(session)});
    // The service's request list grows over all cases, so the count is taken before the run and
    // compared afterwards.
    const auto authorizations = service_requests_ending("/authorize");
    EXPECT_EQ(outcome_text(run()), c.expect);
    // A completed session is the accepted case in which no part may be sent.
    if (c.expect != "1/0/none" || session.completed) {
      EXPECT_EQ(service_requests_ending("/authorize"), authorizations);  // no part was sent
    }
    if (c.expect == "1/0/none") {
      EXPECT_EQ(recording_column(id, "sync_asset_state"), "local_and_remote");
    }
    // Refused cases leave their transfer row behind, and their recording would still be eligible.
    // Clearing both keeps the next case at one candidate and one row.
    exec("DELETE FROM sync_asset_transfers");
    exec("UPDATE recordings SET deleted_at = created_at");
  }
}

TEST_F(AssetUploadTest, AnUnreachableServiceIsOffline) {
  seed_recording("a.wav", kUploadedWav);
  net::testing::RefusingPort refused;
  auto context = upload_context();
  // Only the client is replaced, by one whose port refuses connections. No HTTP status comes back,
  // which is reported as offline and not as a service or storage error.
  context.client = api::SyncApiClient("http://127.0.0.1:" + std::to_string(refused.port()), sync::testing::token_for(sync::testing::kAccount), http_,
                                      std::chrono::seconds(5), sync::testing::identity(), {.clock = &clock_});
  EXPECT_EQ(outcome_text(upload_pending_assets(context)), "0/1/offline");
}

TEST_F(AssetUploadTest, AStoreRefusingAPartIsStorageUnavailable) {
  seed_recording("a.wav", kUploadedWav);
  // The session and the authorization succeed, so the failure comes from the store alone, and the
  // part is not reported as complete.
  store_->script("PUT", {.status = 403});
  EXPECT_EQ(outcome_text(run()), "0/1/audio_storage_unavailable");
  EXPECT_EQ(service_requests_ending("/complete"), 0u);
}

TEST_F(AssetUploadTest, ARecordingDeletedWhileItUploadsIsLeftWithoutRemoteAsset) {
  const auto id = seed_recording("a.wav", kUploadedWav);
  // Holds back the session reply, so the deletion can be placed in the middle of the upload. The
  // wait below ends once the service has the request, when the run has already picked the
  // recording.
  auto& gate = service_.hold("POST", "/assets/uploads");
  std::jthread batch([&] { EXPECT_EQ(outcome_text(run()), "1/0/none"); });
  while (service_requests_ending("/assets/uploads") == 0) std::this_thread::yield();
  // Deletes the recording after it was selected, so the selection's own check for deleted
  // recordings cannot catch it.
  exec("UPDATE recordings SET deleted_at = created_at WHERE id = ?", {db::SqlValue(id)});
  gate.open();
  // The checks below need the finished run; without the join they could read the database and the
  // folder too early.
  batch.join();
  // The upload counts as done, yet the deleted recording gets no remote asset id, and the transfer
  // row and container are cleaned up all the same.
  EXPECT_EQ(recording_column(id, "remote_asset_id"), "<null>");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_asset_transfers"), "0");
  EXPECT_TRUE(std::filesystem::is_empty(recordings_ / ".sync-assets"));
  EXPECT_EQ(outcome_text(run()), "0/0/none");
}

// A plain test without the fixture, so it also runs where the fake store cannot start. Twelve
// characters are the longest extension kept, as "abcdefghijkl" and its 13-character neighbour
// show. Only the part after the last dot counts, so "a.tar.GZ" gives "gz", while ".wav" is a name
// without an extension. An empty optional means the manifest gets none.
TEST(ManifestFileExtension, KeepsShortAlphanumericExtensionsInLowerCase) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/r/a.WAV", "wav"},         {"/r/a.m4a", "m4a"},         {"/r/a.abcdefghijkl", "abcdefghijkl"},
      {"/r/a.abcdefghijklm", {}},  {"/r/a.ab-c", {}},           {"/r/noext", {}},
      {"/r/.wav", {}},             {"/r/a.", {}},               {"/r/a.tar.GZ", "gz"},
  };
  for (const auto& [path, expect] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(manifest_file_extension(path), expect);
  }
}

}  // namespace
}  // namespace orlix::sync::assets
