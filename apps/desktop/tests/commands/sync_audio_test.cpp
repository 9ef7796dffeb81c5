// The recording audio commands of encrypted sync, run through the dispatcher against the fake sync service.
#include <gtest/gtest.h>

#include <filesystem>

#include "orlix/db/bound_query.h"
#include "orlix/db/stored_date_time.h"
#include "sync/key_store.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

using orlix::testing::write_file;

// The commands that must share the window and generation guards; the first test runs through this
// list, so a new audio command belongs here as well.
constexpr const char* kAudioCommands[] = {"set_sync_audio_enabled", "download_synced_recording_audio",
                                          "delete_local_recording_audio", "delete_cloud_recording_audio"};

class SyncAudioCommandTest : public SyncEngineTest {
 protected:
  // This device is registered with the service, as enabling encrypted sync leaves it.
  SyncAudioCommandTest() {
    // The device is put straight into the fake service, with no request made, so tests can still
    // assert that the request log is empty.
    auto context = open_context();
    sync_.add_device(kServiceAccount, {.device_id = context.device_id,
                                       .public_key = context.client.identity()->signing_key.public_key()});
  }

  // Sync needs both the flag and a root key. Both are written locally, and nothing is sent to the
  // service.
  void switch_sync_on() {
    set_state("enabled", "true");
    put_key(key_store::kRootKeyService, key_filled(9));
  }
  std::filesystem::path recordings() const { return state().recordings_dir(); }

  // ASSERT_TRUE needs a void function, which is why this is separate from recording(). A failure
  // returns from here only; the calling test goes on.
  void exec(std::string_view sql, const std::vector<db::SqlValue>& params = {}) {
    auto conn = db().acquire();
    ASSERT_TRUE(db::execute_bound(**conn, sql, params));
  }
  std::string column(std::int64_t id, std::string_view name) {
    auto conn = db().acquire();
    auto row = db::query_first_row(**conn, "SELECT " + std::string(name) + " FROM recordings WHERE id = ?",
                                   {db::SqlValue(id)});
    if (!row || !*row) return "<none>";
    const auto& v = (**row).values().at(0);
    return v.is_null() ? "<null>" : v.as_text();
  }
  // A recording of the account at `file_path`, with a remote asset when one is given.
  std::int64_t recording(std::string file_path, std::optional<std::string> remote_asset = std::nullopt) {
    // Ids count up from 1 in each test, since gtest builds a new fixture every time. Tests use 999
    // as an id with no row.
    const std::int64_t id = ++last_id_;
    const db::SqlValue at(db::format_stored_date_time(clock_.now()));
    // The state starts as local_and_remote whether or not a remote asset is given or a file
    // exists, so a later check of that column shows whether the command rewrote it.
    exec("INSERT INTO recordings (id, file_path, duration_ms, sample_rate, channels, file_size_bytes, owner_key, "
         "created_at, updated_at, remote_asset_id, sync_asset_state) VALUES (?, ?, 1500, 16000, 1, 4, ?, ?, ?, ?, "
         "'local_and_remote')",
         {db::SqlValue(id), db::SqlValue(std::move(file_path)), db::SqlValue(kOwner), at, at,
          remote_asset ? db::SqlValue(*remote_asset) : db::SqlValue()});
    return id;
  }
  std::string call(std::string_view command, std::string args) { return app_->call(command, args); }
  // Builds the arguments shared by the per-recording commands, with the generation of the
  // signed-in session as default.
  std::string with_recording(std::int64_t id, std::uint64_t generation = 1) {
    return R"({"recordingId":)" + std::to_string(id) + R"(,"expectedAuthGeneration":)" +
           std::to_string(generation) + "}";
  }

  std::int64_t last_id_ = 0;
};

TEST_F(SyncAudioCommandTest, AnotherWindowOrAStaleSessionIsRefusedBeforeAnythingIsDone) {
  switch_sync_on();
  const auto id = recording((recordings() / "a.wav").string());
  write_file(recordings() / "a.wav", "RIFF");
  for (const char* command : kAudioCommands) {
    SCOPED_TRACE(command);
    // One argument object serves all four commands: it holds both the recording id and the switch
    // value. The id 1 is the row created above, so a command that got past the guards would have
    // something real to change.
    const std::string args = R"({"recordingId":1,"enabled":true,"expectedAuthGeneration":1})";
    EXPECT_EQ(orlix::testing::describe(app_->respond(command, args, "recording-overlay")), "err:main_window_required");
    EXPECT_EQ(call(command, R"({"recordingId":1,"enabled":true,"expectedAuthGeneration":7})"),
              "err:account_changed");
  }
  EXPECT_TRUE(sync_.requests().empty());
  EXPECT_TRUE(std::filesystem::exists(recordings() / "a.wav"));
  EXPECT_EQ(column(id, "sync_asset_state"), "local_and_remote");
}

// Follows the checks in order: sync must be on, then the service must have audio storage, and only
// then is the setting written. A refusal at either point leaves audio_enabled unset.
TEST_F(SyncAudioCommandTest, SwitchingAudioOnAsksForTheStorageFirst) {
  EXPECT_EQ(call("set_sync_audio_enabled", R"({"enabled":true,"expectedAuthGeneration":1})"), "err:disabled");
  switch_sync_on();
  sync_.set_audio_storage_available(false);
  EXPECT_EQ(call("set_sync_audio_enabled", R"({"enabled":true,"expectedAuthGeneration":1})"),
            "err:service_unavailable");
  EXPECT_EQ(state_of("audio_enabled"), std::nullopt);

  sync_.set_audio_storage_available(true);
  EXPECT_EQ(call("set_sync_audio_enabled", R"({"enabled":true,"expectedAuthGeneration":1})"),
            R"(ok:{"protocolVersion":1,"available":true,"usedBytes":0,"reservedBytes":0,"limitBytes":10737418240})");
  EXPECT_EQ(state_of("audio_enabled"), "true");

  // Counted before switching off so that the comparison below shows no further storage query.
  // Turning audio off does not depend on storage being available.
  const auto asked = requests_to("GET", "/assets/status");
  EXPECT_EQ(call("set_sync_audio_enabled", R"({"enabled":false,"expectedAuthGeneration":1})"), "ok:null");
  EXPECT_EQ(state_of("audio_enabled"), "false");
  EXPECT_EQ(requests_to("GET", "/assets/status"), asked);
}

TEST_F(SyncAudioCommandTest, SwitchingOffWithTheServiceUnreachableChangesNothing) {
  switch_sync_on();
  set_state("audio_enabled", "true");
  // Switching off skips the storage query but still needs the service to answer. With a 503 the
  // command fails before it writes, so the setting stays "true".
  sync_.script("GET", "/status", {.status = 503});
  EXPECT_EQ(call("set_sync_audio_enabled", R"({"enabled":false,"expectedAuthGeneration":1})"),
            "err:service_unavailable");
  EXPECT_EQ(state_of("audio_enabled"), "true");
}

TEST_F(SyncAudioCommandTest, DownloadingAudioThatIsStillHereReturnsItsPath) {
  const auto path = (recordings() / "here.wav").string();
  write_file(path, "RIFF");
  const auto id = recording(path);
  // The file is on disk, yet the reply is disabled: the sync switch is checked before the local
  // file is considered.
  EXPECT_EQ(call("download_synced_recording_audio", with_recording(id)), "err:disabled");
  switch_sync_on();
  // With the file present, the stored path is the answer. No download request is made and the row
  // keeps its state.
  EXPECT_EQ(call("download_synced_recording_audio", with_recording(id)), "ok:\"" + path + "\"");
  EXPECT_EQ(requests_to("GET", "/assets/download"), 0u);
  EXPECT_EQ(column(id, "sync_asset_state"), "local_and_remote");
  EXPECT_EQ(call("download_synced_recording_audio", with_recording(999)), "err:audio_database");
}

TEST_F(SyncAudioCommandTest, FreeingLocalAudioClearsThePathAndSaysWhereTheAudioIsLeft) {
  struct Case {
    const char* name;
    std::string file;  // "" for an empty path; an absolute one lies outside the recordings folder
    bool on_disk;
    std::optional<std::string> remote;
    std::string state;
  };
  // The resulting state depends on the remote asset alone: with one the audio is pruned_local,
  // without one it is unavailable. A file that is already missing counts as freed, even when its
  // path lies outside the recordings folder.
  const Case cases[] = {
      {"removed_with_a_cloud_copy", "a.wav", true, "01954a3c-0000-7000-8000-0000000000a1", "pruned_local"},
      {"removed_without_a_cloud_copy", "b.wav", true, std::nullopt, "unavailable"},
      {"already_deleted_by_hand", "c.wav", false, std::nullopt, "unavailable"},
      {"empty_path", "", false, "01954a3c-0000-7000-8000-0000000000a2", "pruned_local"},
      {"missing_outside_the_folder", (app_->dir.path() / "moved-away.wav").string(), false, std::nullopt,
       "unavailable"},
  };
  // Sync is off and the service is never asked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Joining an absolute path with operator/ discards the left side, so the last case really ends
    // up outside the recordings folder.
    const auto path = c.file.empty() ? std::filesystem::path() : recordings() / c.file;
    if (c.on_disk) write_file(path, "RIFF");
    const auto id = recording(path.string(), c.remote);
    EXPECT_EQ(call("delete_local_recording_audio", with_recording(id)), "ok:null");
    EXPECT_FALSE(!path.empty() && std::filesystem::exists(path));
    EXPECT_EQ(column(id, "file_path"), "");
    EXPECT_EQ(column(id, "sync_asset_state"), c.state);
    // Freeing the local file must keep the remote id, as it is the only link left to the cloud
    // copy.
    EXPECT_EQ(column(id, "remote_asset_id"), c.remote.value_or("<null>"));
  }
  EXPECT_TRUE(sync_.requests().empty());
}

// Here the outside file exists, which is what separates it from the missing one above: the command
// refuses with audio_io and keeps the stored path, so file and row stay as they were.
TEST_F(SyncAudioCommandTest, FreeingLocalAudioNeverRemovesAFileOutsideTheRecordingsFolder) {
  const auto outside = app_->dir.path() / "elsewhere.txt";
  write_file(outside, "keep me");
  const auto id = recording(outside.string());
  EXPECT_EQ(call("delete_local_recording_audio", with_recording(id)), "err:audio_io");
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_EQ(column(id, "file_path"), outside.string());
  EXPECT_EQ(call("delete_local_recording_audio", with_recording(999)), "err:audio_database");
}

constexpr const char* kRemoteAsset = "01954a3c-0000-7000-8000-0000000000b1";

// The defaults make a valid confirmation. Changing the asset id, the deleted flag or the protocol
// number gives a reply that the command must reject.
net::testing::TestHttpReply deletion_reply(std::string_view asset_id, bool deleted = true, int protocol = 1) {
  return json_reply(200, R"({"protocolVersion":)" + std::to_string(protocol) + R"(,"assetId":")" +
                             std::string(asset_id) + R"(","deleted":)" + (deleted ? "true" : "false") + "}");
}

TEST_F(SyncAudioCommandTest, DeletingTheCloudCopyForgetsItAndRunsTheSyncWithoutAudio) {
  switch_sync_on();
  struct Case {
    const char* name;
    bool file_here;
    std::string file;
    std::string state;
  };
  // Once the cloud copy is gone, the state depends on whether the file is really on disk: gone.wav
  // has a stored path but no file, so it becomes unavailable like the row without a path.
  const Case cases[] = {
      {"file_here", true, "here.wav", "local_only"},
      {"file_gone", false, "gone.wav", "unavailable"},
      {"no_path", false, "", "unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = c.file.empty() ? std::string() : (recordings() / c.file).string();
    if (c.file_here) write_file(path, "RIFF");
    const auto id = recording(path, kRemoteAsset);
    // Moves the clock past the row's creation time, so the updated_at check can pass only if the
    // command wrote the column.
    clock_.advance(std::chrono::seconds(5));
    sync_.script("DELETE", std::string("/assets/") + kRemoteAsset, deletion_reply(kRemoteAsset));
    const std::string reply = call("delete_cloud_recording_audio", with_recording(id));
    // The reply is the result of the sync run that follows the deletion; only its start is
    // compared, as the counts are not the subject here.
    EXPECT_TRUE(reply.starts_with(R"(ok:{"pushed":)")) << reply;
    EXPECT_EQ(column(id, "sync_asset_state"), c.state);
    EXPECT_EQ(column(id, "remote_asset_id"), "<null>");
    EXPECT_EQ(column(id, "remote_asset_manifest_json"), "<null>");
    EXPECT_EQ(column(id, "updated_at"), db::format_stored_date_time(clock_.now()));
  }
  EXPECT_EQ(requests_to("DELETE", std::string("/assets/") + kRemoteAsset), 3u);
  EXPECT_EQ(requests_to("POST", "/assets/uploads"), 0u);  // the run that follows uploads no audio
}

TEST_F(SyncAudioCommandTest, ARecordingWithoutCloudCopyOnlyRunsTheSync) {
  switch_sync_on();
  const auto id = recording("");
  const std::string reply = call("delete_cloud_recording_audio", with_recording(id));
  EXPECT_TRUE(reply.starts_with(R"(ok:{"pushed":)")) << reply;
  // With no remote asset there is nothing to forget, so the row is left alone even though it has
  // no local path.
  EXPECT_EQ(column(id, "sync_asset_state"), "local_and_remote");
  for (const auto& request : sync_.requests()) EXPECT_NE(request.method, "DELETE");
}

TEST_F(SyncAudioCommandTest, ACloudDeletionThatIsNotConfirmedChangesNothing) {
  switch_sync_on();
  struct Case {
    const char* name;
    // The optional also sets the expected number of requests: a scripted reply means exactly one
    // DELETE, none means zero.
    std::optional<net::testing::TestHttpReply> reply;  // none: the request must not be sent
    std::string remote = kRemoteAsset;
    std::string expect;
  };
  const Case cases[] = {
      {"not_deleted", deletion_reply(kRemoteAsset, false), kRemoteAsset, "err:audio_invalid_response"},
      {"other_asset", deletion_reply("01954a3c-0000-7000-8000-0000000000b2"), kRemoteAsset,
       "err:audio_invalid_response"},
      {"protocol_2", deletion_reply(kRemoteAsset, true, 2), kRemoteAsset, "err:audio_invalid_response"},
      {"conflict", json_reply(409, R"({"error":"sync_asset_conflict","message":"busy"})"), kRemoteAsset,
       "err:audio_conflict"},
      {"storage_down", net::testing::TestHttpReply{.status = 503}, kRemoteAsset, "err:audio_storage_unavailable"},
      {"remote_id_not_a_uuid", std::nullopt, "../data", "err:audio_integrity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id = recording("", c.remote);
    if (c.reply) sync_.script("DELETE", "/assets/" + c.remote, *c.reply);
    // Five cases use the same asset path and the log is never cleared, so each case compares
    // against the count taken just before its call.
    const auto deletions = requests_to("DELETE", "/assets/" + c.remote);
    EXPECT_EQ(call("delete_cloud_recording_audio", with_recording(id)), c.expect);
    EXPECT_EQ(requests_to("DELETE", "/assets/" + c.remote), deletions + (c.reply ? 1 : 0));
    EXPECT_EQ(column(id, "remote_asset_id"), c.remote);
    EXPECT_EQ(column(id, "sync_asset_state"), "local_and_remote");
  }
  // An id of "../data" would turn "/assets/../data" into the path that erases all cloud data. It
  // must be refused as audio_integrity before a request is built.
  for (const auto& request : sync_.requests()) EXPECT_EQ(request.path.find("/data"), std::string::npos);
  EXPECT_EQ(call("delete_cloud_recording_audio", with_recording(999)), "err:audio_database");
}

// The deletion itself does not need sync to be on, but the run after it does. The disabled reply
// therefore arrives after the cloud copy is gone and the row is updated: an error from this
// command does not mean that nothing changed.
TEST_F(SyncAudioCommandTest, WithSyncOffTheCloudCopyGoesAndTheRunThatFollowsFails) {
  switch_sync_on();
  // Only the flag is turned back; the root key stays stored, so the flag alone causes the failure.
  set_state("enabled", "false");
  const auto id = recording("", kRemoteAsset);
  sync_.script("DELETE", std::string("/assets/") + kRemoteAsset, deletion_reply(kRemoteAsset));
  EXPECT_EQ(call("delete_cloud_recording_audio", with_recording(id)), "err:disabled");
  EXPECT_EQ(column(id, "remote_asset_id"), "<null>");
  EXPECT_EQ(column(id, "sync_asset_state"), "unavailable");
}

}  // namespace
}  // namespace orlix::sync::testing
