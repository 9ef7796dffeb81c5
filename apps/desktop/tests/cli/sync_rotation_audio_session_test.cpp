// A key rotation on an account whose notes carry uploaded audio, end to end with `orlix-cli session` devices,
// the fake sync service and the fake object store: A, B and C in sync with audio sync on at A; A revokes B,
// the rotation finishes and A's audio goes out again under the new key. The kept device C (online through the
// rotation, or offline and back after it) and a new device D take the new code, hold A's notes with no
// question asked of them and fetch every recording's audio, byte for byte A's. A real edit of C still meets
// A's revision as its one conflict, which either answer settles for good. After every case the service keeps
// one completed asset per recording: the one every device's note refers to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "orlix/json/convert.h"
#include "support/synced_columns.h"
#include "sync_audio_cli_devices.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

using Rows = std::vector<std::string>;

// A note of A's with a finished capture, and the audio A recorded for it.
struct RecordedNote {
  std::string title;
  std::string wav;
};

Rows sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

Rows conflict_rows(SyncCliDevice& device) { return device.rows("SELECT status FROM sync_conflicts ORDER BY id"); }

class SyncRotationAudioSession : public SyncAudioCliDevices {
 protected:
  void SetUp() override {
    SyncAudioCliDevices::SetUp();
    if (IsSkipped()) return;
    c_ = new_device("C");
  }

  // A, B and C running, the account's key shared; A's notes 1.. with audio (`recorded` of them) and then
  // `plain` notes without, synced by all three; then A switches audio sync on and uploads the audio, and B
  // and (unless `c_sees_upload` is false: its recordings stay on the other device) C sync again.
  void start_in_sync(int recorded, int plain, bool c_sees_upload) {
    static const char* const kRecordedTitles[] = {"Dock crane inspection", "Berth two survey"};
    static const char* const kPlainTitles[] = {"Quay lighting plan", "Pilot boat roster", "Tug fuel order"};
    ASSERT_LE(recorded, 2);
    ASSERT_LE(plain, 3);
    for (SyncCliDevice* device : {a_.get(), b_.get(), c_.get()}) device->start();
    const auto enabled = a_->ok("enable_encrypted_sync", R"({"expectedAuthGeneration":1})");
    ASSERT_TRUE(enabled.is_object() && enabled["recoveryCode"].is_string()) << enabled;
    for (SyncCliDevice* device : {b_.get(), c_.get()}) {
      device->ok("import_sync_recovery_code", import_args(enabled["recoveryCode"].get<std::string>()));
    }
    int id = 1;
    for (int n = 0; n < recorded; ++n, ++id) {
      recorded_.push_back({kRecordedTitles[n], captured_wav(0x2545F491u + static_cast<std::uint32_t>(n))});
      a_->make_recorded_note(id, recorded_.back().title, "Recorded on the quay, take " + std::to_string(id),
                             recorded_.back().wav);
    }
    for (int n = 0; n < plain; ++n, ++id) {
      plain_titles_.emplace_back(kPlainTitles[n]);
      a_->make_note(id, plain_titles_.back(), "Typed at the harbour office");
    }
    for (SyncCliDevice* device : {a_.get(), b_.get(), c_.get()}) device->sync_now();
    a_->ok("set_sync_audio_enabled", R"({"enabled":true,"expectedAuthGeneration":1})");
    const auto uploaded = a_->sync_now();
    ASSERT_EQ(uploaded["audioUploaded"], recorded) << uploaded;
    b_->sync_now();
    if (c_sees_upload) c_->sync_now();
    ASSERT_EQ(sync_.completed_assets(std::string(kSyncCliAccount)).size(), static_cast<std::size_t>(recorded));
    const auto on_c = recordings_of(*c_, note_titled(*c_, recorded_.front().title));
    ASSERT_EQ(on_c.size(), 1u) << on_c;
    ASSERT_EQ(on_c[0]["syncAssetState"], c_sees_upload ? "remote_encrypted" : "on_other_device") << on_c;
  }

  // A revokes B, with `in_window` run while the request waits at the service; the rotation finishes and A
  // runs once more under the new key. The new key's code.
  std::string revoke_b_and_rotate(const std::function<void()>& in_window) {
    const std::string code = revoke_while(sync_, *a_, *b_, in_window);
    if (code.empty()) return code;
    finish_rotation(sync_, *a_);
    if (::testing::Test::HasFatalFailure()) return {};
    a_->sync_now();
    return code;
  }

  // `device` takes the new key's code and syncs.
  static void import_and_sync(SyncCliDevice& device, const std::string& code) {
    device.ok("import_sync_recovery_code", import_args(code));
    device.sync_now();
  }

  // `rounds` runs of every one of `devices` in turn: none finds a conflict, and the last round's leave
  // nothing pending.
  static void settle(const std::vector<SyncCliDevice*>& devices, int rounds) {
    for (int round = 1; round <= rounds; ++round) {
      for (SyncCliDevice* device : devices) {
        SCOPED_TRACE(device->name() + " in round " + std::to_string(round));
        const auto summary = device->sync_now();
        EXPECT_EQ(summary["conflicts"], 0) << summary;
        if (round == rounds) {
          EXPECT_EQ(summary["pending"], 0) << summary;
        }
      }
    }
  }

  // What a device does with the audio on its own is no edit: C frees the space of its first recording, and
  // then no run of `devices` sends, takes or asks anything.
  void expect_own_audio_changes_quiet(const std::vector<SyncCliDevice*>& devices) {
    const auto note_id = note_titled(*c_, recorded_.front().title);
    if (note_id == 0) return;
    const auto listed = recordings_of(*c_, note_id);
    ASSERT_EQ(listed.size(), 1u) << listed;
    EXPECT_TRUE(c_->ok("delete_local_recording_audio", recording_args(listed[0]["recordingId"].get<std::int64_t>()))
                    .is_null());
    for (SyncCliDevice* device : devices) {
      SCOPED_TRACE(device->name());
      const auto summary = device->sync_now();
      for (const char* count : {"pushed", "pulled", "conflicts", "pending"}) EXPECT_EQ(summary[count], 0) << summary;
    }
  }

  // Every synced column alike on `devices` and A, and A's notes titled as `recorded_` and the notes without
  // audio.
  void expect_same_rows(const std::vector<SyncCliDevice*>& devices) {
    Rows titles = plain_titles_;
    for (const auto& note : recorded_) titles.push_back(note.title);
    EXPECT_EQ(a_->rows("SELECT title FROM notes ORDER BY title"), sorted(titles));
    for (const char* sql : kSyncedColumnQueries) {
      SCOPED_TRACE(sql);
      const auto on_a = sorted(a_->rows(sql));
      for (SyncCliDevice* device : devices) EXPECT_EQ(sorted(device->rows(sql)), on_a) << device->name();
    }
  }

  // `device` holds each recording's audio on the service alone, fetches it, and gets A's WAV.
  void expect_audio_fetched(SyncCliDevice& device) {
    for (const auto& note : recorded_) {
      SCOPED_TRACE(device.name() + ": " + note.title);
      const auto note_id = note_titled(device, note.title);
      if (note_id == 0) continue;
      const auto listed = recordings_of(device, note_id);
      ASSERT_EQ(listed.size(), 1u) << listed;
      EXPECT_EQ(listed[0]["syncAssetState"], "remote_encrypted") << listed;
      EXPECT_EQ(listed[0]["remoteAssetAvailable"], true) << listed;
      const auto fetched = device.call_when_free(
          "download_synced_recording_audio", recording_args(listed[0]["recordingId"].get<std::int64_t>()));
      ASSERT_TRUE(fetched.starts_with("ok:\"")) << fetched;
      const auto path = json::parse_value(std::string_view(fetched).substr(3));
      ASSERT_TRUE(path && path->is_string()) << fetched;
      EXPECT_TRUE(read_file(std::filesystem::path(path->get<std::string>())) == note.wav)
          << "the fetched audio differs from A's capture";
    }
  }

  // The service keeps one completed asset per recording, sealed under the new key: the one the notes of
  // `devices` and A refer to, and the store holds nothing else.
  void expect_one_asset_per_recording(const std::vector<SyncCliDevice*>& devices) {
    const std::string account(kSyncCliAccount);
    const auto assets = sorted(sync_.completed_assets(account));
    EXPECT_EQ(assets.size(), recorded_.size()) << "completed assets on the service";
    Rows stored;
    for (const auto& asset : assets) stored.push_back(FakeSyncService::asset_object_path(account, asset));
    EXPECT_EQ(sorted(store_->paths()), sorted(stored));
    std::vector<SyncCliDevice*> holders = devices;
    holders.push_back(a_.get());
    for (SyncCliDevice* device : holders) {
      SCOPED_TRACE(device->name());
      EXPECT_EQ(device->rows("SELECT remote_asset_id FROM recordings WHERE remote_asset_id IS NOT NULL "
                             "ORDER BY remote_asset_id"),
                assets);
      for (const auto& manifest :
           device->rows("SELECT remote_asset_manifest_json FROM recordings WHERE remote_asset_id IS NOT NULL")) {
        const auto parsed = json::parse_value(manifest);
        ASSERT_TRUE(parsed && parsed->is_object()) << manifest;
        EXPECT_EQ((*parsed)["keyEpoch"], 2) << manifest;
      }
    }
  }

  void stop_all(const std::vector<SyncCliDevice*>& devices) {
    for (SyncCliDevice* device : devices) device->stop();
  }

  std::unique_ptr<SyncCliDevice> c_;
  std::vector<RecordedNote> recorded_;
  Rows plain_titles_;
};

// The notes A holds, whether B retitles note 1 while the revocation is on its way, whether C is stopped
// before the revocation and started again once the rotation has finished, and whether C synced after A's
// upload.
struct RotationCase {
  const char* name;
  int recorded;
  int plain;
  bool b_retitles_in_window;
  bool c_offline;
  bool c_sees_upload;
};
void PrintTo(const RotationCase& given, std::ostream* out) { *out << given.name; }

class SyncRotationAudioCases : public SyncRotationAudioSession,
                               public ::testing::WithParamInterface<RotationCase> {};

TEST_P(SyncRotationAudioCases, KeptAndNewDevicesTakeTheOwnersNotesAndAudioUnderTheNewKeyWithNoConflict) {
  const RotationCase& given = GetParam();
  ASSERT_NO_FATAL_FAILURE(start_in_sync(given.recorded, given.plain, given.c_sees_upload));
  if (given.c_offline) c_->stop();

  const std::string code = revoke_b_and_rotate([&] {
    if (!given.b_retitles_in_window) return;
    const std::string retitled = recorded_[0].title + " (written on B)";
    b_->exec("UPDATE notes SET title = ? WHERE title = ?",
             {db::SqlValue(retitled), db::SqlValue(recorded_[0].title)});
    EXPECT_EQ(b_->sync_now()["pushed"], 1);
    recorded_[0].title = retitled;
  });
  ASSERT_FALSE(code.empty());

  if (given.c_offline) c_->start();
  import_and_sync(*c_, code);
  auto d = new_device("D");
  d->start();
  import_and_sync(*d, code);
  settle({a_.get(), c_.get(), d.get()}, 1);

  expect_same_rows({c_.get(), d.get()});
  for (SyncCliDevice* device : {a_.get(), c_.get(), d.get()}) {
    EXPECT_EQ(conflict_rows(*device), Rows{}) << device->name();
  }
  expect_feed_at_the_new_epoch(sync_);
  expect_audio_fetched(*c_);
  expect_audio_fetched(*d);
  expect_own_audio_changes_quiet({a_.get(), c_.get(), d.get()});
  expect_one_asset_per_recording({c_.get(), d.get()});
  stop_all({a_.get(), b_.get(), c_.get(), d.get()});
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, SyncRotationAudioCases,
    ::testing::Values(RotationCase{"OneRecordedNoteBesideThree", 1, 3, false, false, true},
                      RotationCase{"RetitledByTheRevokedDeviceInTheWindow", 1, 3, true, false, true},
                      RotationCase{"TwoRecordedNotesBesideOneWithoutAudio", 2, 1, false, false, true},
                      RotationCase{"KeptDeviceOfflineThroughTheRotation", 1, 3, false, true, true},
                      RotationCase{"KeptDeviceNeverSawTheFirstUpload", 1, 3, false, false, false}),
    [](const ::testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

// How C answers the conflict its own edit meets, and whether C made the edit offline, stopped before the
// revocation and started again once the rotation has finished.
struct EditCase {
  const char* name;
  const char* strategy;
  bool c_offline;
};
void PrintTo(const EditCase& given, std::ostream* out) { *out << given.name; }

class SyncRotationAudioEditCases : public SyncRotationAudioSession,
                                   public ::testing::WithParamInterface<EditCase> {};

TEST_P(SyncRotationAudioEditCases, AnEditOfTheKeptDeviceIsItsOneConflictAndEitherAnswerSettlesItForGood) {
  const EditCase& given = GetParam();
  ASSERT_NO_FATAL_FAILURE(start_in_sync(1, 1, true));
  const std::string owners_title = recorded_[0].title;
  const std::string cs_title = owners_title + " (written on C)";
  const auto retitle_on_c = [&] {
    c_->exec("UPDATE notes SET title = ? WHERE title = ?", {db::SqlValue(cs_title), db::SqlValue(owners_title)});
  };
  if (given.c_offline) {
    c_->stop();
    retitle_on_c();
  }
  const std::string code = revoke_b_and_rotate([&] {
    if (!given.c_offline) retitle_on_c();
  });
  ASSERT_FALSE(code.empty());

  if (given.c_offline) c_->start();
  import_and_sync(*c_, code);
  const Rows open = c_->rows("SELECT id FROM sync_conflicts WHERE status = 'open'");
  ASSERT_EQ(open.size(), 1u) << "C's retitle meets A's revision of the note";
  EXPECT_EQ(c_->rows("SELECT l.local_id FROM sync_conflicts c JOIN sync_entity_links l "
                     "ON l.object_id = c.object_id AND l.kind = c.kind WHERE c.status = 'open'"),
            c_->rows("SELECT id FROM notes WHERE title = ?", {db::SqlValue(cs_title)}))
      << "the conflict is on the retitled note";
  const auto shown = c_->ok("get_sync_conflict", R"({"conflictId":)" + open[0] + R"(,"expectedAuthGeneration":1})");
  EXPECT_EQ(shown["localDocument"]["title"], cs_title) << shown;
  EXPECT_EQ(shown["remoteDocument"]["title"], owners_title) << shown;
  ASSERT_TRUE(shown["localSnapshotSha256"].is_string()) << shown;
  const auto resolved = c_->ok("resolve_sync_conflict",
                               R"({"conflictId":)" + open[0] + R"(,"strategy":")" + given.strategy +
                                   R"(","expectedLocalSnapshotSha256":")" +
                                   shown["localSnapshotSha256"].get<std::string>() +
                                   R"(","expectedAuthGeneration":1})");
  EXPECT_TRUE(resolved["syncErrorCode"].is_null()) << resolved;

  // Two rounds: whatever the answer sends out reaches A, and nothing comes back to ask C again.
  settle({a_.get(), c_.get()}, 2);
  const bool kept = std::string(given.strategy) == "keep_local";
  recorded_[0].title = kept ? cs_title : owners_title;
  expect_same_rows({c_.get()});
  EXPECT_EQ(conflict_rows(*c_), Rows{kept ? "resolved_local" : "resolved_remote"}) << "one question, answered once";
  EXPECT_EQ(conflict_rows(*a_), Rows{});
  expect_feed_at_the_new_epoch(sync_);
  expect_audio_fetched(*c_);
  expect_own_audio_changes_quiet({a_.get(), c_.get()});
  expect_one_asset_per_recording({c_.get()});
  stop_all({a_.get(), b_.get(), c_.get()});
}

INSTANTIATE_TEST_SUITE_P(Answers, SyncRotationAudioEditCases,
                         ::testing::Values(EditCase{"KeepLocal", "keep_local", false},
                                           EditCase{"UseRemote", "use_remote", false},
                                           EditCase{"KeepLocalAfterOffline", "keep_local", true},
                                           EditCase{"UseRemoteAfterOffline", "use_remote", true}),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::testing
