// A key rotation on an account whose note carries uploaded audio. A holds a recorded note whose audio it
// uploaded, B and C hold the note with the audio on A; A revokes B. A's preparation forgets its transfers and
// uploads the audio again under the new key once the rotation is final; C and a new device D import the new
// key's code. What C forgot on its own at the import (the asset sealed under the old key) is no edit of C's:
// the owner's revision with the new asset applies on C as on D, with no conflict, and both fetch A's audio. An
// edit C did make meets the owner's revision as its one conflict, settled for good either way. The service
// ends with the one asset the notes refer to: the old one goes once a document the service holds refers to
// the new one, also when the push's reply or the deletion itself is lost on the way. Likewise an upload that
// crosses another device's edit of its note is no conflict.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "orlix/core/testing/temp_dir.h"
#include "support/fake_object_store.h"
#include "sync/four_sync_devices.h"

namespace orlix::sync::testing {
namespace {

constexpr const char* kRecordedTitle = "Harbour crane review";
constexpr const char* kPlainTitle = "Berth schedule";
constexpr const char* kWindowRetitle = "Harbour crane review, from the quay";
constexpr const char* kEditOnC = "Harbour crane review, by C";

// Audio whose bytes never repeat a short pattern, so that a copy of the wrong asset cannot pass for it.
std::string rotation_audio_bytes() {
  std::string bytes = "RIFF\x24\x00\x00\x00WAVEfmt ";
  std::uint32_t state = 0x2545F491u;
  for (int i = 0; i < 6000; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

class RotationAudioTest : public FourSyncDevicesTest {
 protected:
  void SetUp() override {
    std::string why;
    store_ = orlix::testing::FakeObjectStore::start_trusted(&why);
    if (!store_) GTEST_SKIP() << why;
    sync_.use_object_store(store_.get());
  }
  // The devices go before the store: none of their runs may reach it once it is gone.
  void TearDown() override {
    for (auto* device : {&a_, &b_, &c_, &d_}) device->reset();
  }

  // A's recorded note (id 1) with its audio file in A's recordings folder, and a note without audio (id 2).
  void recorded_note_on_a() {
    const std::filesystem::path audio = a_->handle.state->recordings_dir() / "harbour.wav";
    orlix::testing::write_file(audio, wav_);
    for (const auto& statement : orlix::testing::meeting_note_statements(
             {.id = 1, .owner = kOwner, .title = kRecordedTitle, .transcript = "Said about the crane",
              .audio_path = audio, .audio_bytes = static_cast<std::int64_t>(wav_.size())})) {
      exec(*a_, statement.sql, statement.params);
    }
    exec(*a_, "INSERT INTO note_recordings (note_id, recording_id, transcription_id, created_at) "
              "VALUES (1, 1, 1, '2023-11-10T09:00:00+00:00')");
    make_note(*a_, 2, kPlainTitle);
  }
  // A, B and C in step, A with audio sync on and the recorded note's audio uploaded.
  void three_devices_hold_the_recorded_note() {
    for (TestApp* device : {a_.get(), b_.get(), c_.get()}) switch_on(*device);
    ASSERT_TRUE(call(*a_, "set_sync_audio_enabled", R"({"enabled":true,"expectedAuthGeneration":1})")
                    .starts_with("ok:"));
    recorded_note_on_a();
    ASSERT_EQ(synced(*a_).audio_uploaded, 1u);
    synced(*b_);
    synced(*c_);
    ASSERT_EQ(remote_assets(*c_), remote_assets(*a_)) << "C knows the audio is on A";
  }
  // A revokes B, with `in_window` run while the request waits, and finishes the rotation; A's next run
  // uploads the audio under the new key. The new key's recovery code.
  std::string rotate(const std::function<void()>& in_window = [] {}) {
    const RevokeDeviceReply reply = revoke_b_while(in_window);
    finish_rotation_on(*a_);
    EXPECT_FALSE(sync_.rotation_pending(kServiceAccount)) << "the rotation finishes";
    const SyncSummary uploaded = synced(*a_);
    EXPECT_EQ(uploaded.audio_uploaded, 1u) << "the audio goes again, sealed under the new key";
    EXPECT_EQ(uploaded.pending, 0u);
    return reply.recovery_code;
  }

  static Rows remote_assets(TestApp& device) {
    return rows(device, "SELECT remote_asset_id FROM recordings WHERE remote_asset_id IS NOT NULL");
  }
  static std::string recording_id(TestApp& device) {
    const Rows ids = rows(device, "SELECT id FROM recordings WHERE remote_asset_id IS NOT NULL");
    EXPECT_EQ(ids.size(), 1u);
    return ids.empty() ? "0" : ids[0];
  }
  // The audio `device` fetches for its recording with a remote asset, read back ("" when it failed).
  std::string downloaded(TestApp& device) {
    const std::string reply = call(device, "download_synced_recording_audio",
                                   R"({"recordingId":)" + recording_id(device) + R"(,"expectedAuthGeneration":1})");
    EXPECT_TRUE(reply.starts_with("ok:\"")) << reply;
    if (!reply.starts_with("ok:\"")) return {};
    return orlix::testing::read_file(reply.substr(4, reply.size() - 5));
  }
  // Every device of the new key refers to A's asset, fetches A's audio byte for byte, and the service holds
  // that one asset and no other.
  void expect_one_asset_everywhere(std::initializer_list<TestApp*> devices) {
    const Rows on_a = remote_assets(*a_);
    ASSERT_EQ(on_a.size(), 1u);
    EXPECT_EQ(sync_.completed_assets(kServiceAccount), std::vector<std::string>{on_a[0]})
        << "the service keeps the asset the notes refer to, and only that one";
    for (TestApp* device : devices) {
      SCOPED_TRACE(device == c_.get() ? "C" : "D");
      EXPECT_EQ(remote_assets(*device), on_a);
      EXPECT_TRUE(downloaded(*device) == wav_) << "the fetched audio is not A's";
    }
  }

  const std::string wav_ = rotation_audio_bytes();
  std::unique_ptr<orlix::testing::FakeObjectStore> store_;
};

enum class Window { Quiet, BRetitles, BRetitlesAndCPulls };

struct RotationAudioCase {
  const char* name;
  Window window;
};

const RotationAudioCase kRotationAudioCases[] = {
    {"NothingChangesInTheWindow", Window::Quiet},
    {"TheRevokedDeviceRetitlesInTheWindow", Window::BRetitles},
    {"CPullsTheRevokedDevicesRetitleInTheWindow", Window::BRetitlesAndCPulls},
};

class RotationAudioKeptDeviceTest : public RotationAudioTest,
                                    public ::testing::WithParamInterface<RotationAudioCase> {};

TEST_P(RotationAudioKeptDeviceTest, KeptAndNewDevicesTakeTheOwnersNewAudioWithoutAConflict) {
  three_devices_hold_the_recorded_note();
  const Window window = GetParam().window;
  const std::string code = rotate([&] {
    if (window == Window::Quiet) return;
    exec(*b_, std::string("UPDATE notes SET title = '") + kWindowRetitle + "' WHERE title = '" + kRecordedTitle + "'");
    EXPECT_EQ(synced(*b_).pushed, 1u);
    if (window == Window::BRetitlesAndCPulls) {
      EXPECT_EQ(synced(*c_).conflicts, 0u);
    }
  });
  const Rows expected{kPlainTitle, window == Window::Quiet ? kRecordedTitle : kWindowRetitle};
  expect_settled(*a_, synced(*a_), expected);

  for (TestApp* device : {c_.get(), d_.get()}) {
    SCOPED_TRACE(device == c_.get() ? "C" : "D");
    const SyncSummary joined = import_code_and_sync(*device, code);
    EXPECT_EQ(joined.conflicts, 0u);
    EXPECT_EQ(joined.pending, 0u);
    EXPECT_EQ(open_conflicts(*device), Rows{"0"}) << "nobody asked a question about the audio";
    EXPECT_EQ(titles(*device), expected);
  }
  expect_one_asset_everywhere({c_.get(), d_.get()});
  for (TestApp* device : {a_.get(), c_.get(), d_.get()}) {
    const SyncSummary again = synced(*device);
    EXPECT_EQ(again.pending + again.conflicts, 0u);
    EXPECT_EQ(open_conflicts(*device), Rows{"0"});
  }
  EXPECT_EQ(sync_.completed_assets(kServiceAccount).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(RotationAudio, RotationAudioKeptDeviceTest, ::testing::ValuesIn(kRotationAudioCases),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Answer { KeepLocal, UseRemote };

class RotationAudioEditOnCTest : public RotationAudioTest, public ::testing::WithParamInterface<Answer> {
 protected:
  std::string resolve_on_c(const std::string& conflict_id) {
    if (GetParam() == Answer::KeepLocal) {
      return call(*c_, "resolve_sync_conflict",
                  R"({"conflictId":)" + conflict_id + R"(,"strategy":"keep_local","expectedAuthGeneration":1})");
    }
    const std::string shown =
        call(*c_, "get_sync_conflict", R"({"conflictId":)" + conflict_id + R"(,"expectedAuthGeneration":1})");
    auto view = json::parse_value(shown.substr(std::min<std::size_t>(3, shown.size())));
    EXPECT_TRUE(view) << shown;
    if (!view) return shown;
    return call(*c_, "resolve_sync_conflict",
                R"({"conflictId":)" + conflict_id + R"(,"strategy":"use_remote","expectedLocalSnapshotSha256":")" +
                    (*view)["localSnapshotSha256"].get<std::string>() + R"(","expectedAuthGeneration":1})");
  }
};

TEST_P(RotationAudioEditOnCTest, AnEditOnTheKeptDeviceIsOneConflictSettledForGoodWithTheAudioAtHand) {
  three_devices_hold_the_recorded_note();
  const std::string code = rotate();
  exec(*c_, std::string("UPDATE notes SET title = '") + kEditOnC + "' WHERE title = '" + kRecordedTitle + "'");

  import_code_and_sync(*c_, code);
  const Rows open = rows(*c_, "SELECT id FROM sync_conflicts WHERE status = 'open'");
  ASSERT_EQ(open.size(), 1u) << "C's own edit meets the owner's revision";
  const std::string resolved = resolve_on_c(open[0]);
  EXPECT_TRUE(resolved.starts_with(R"(ok:{"sync":{)")) << resolved;
  EXPECT_EQ(remote_assets(*c_), remote_assets(*a_)) << "the version settled on refers to A's new audio";

  const Rows expected{kPlainTitle, GetParam() == Answer::KeepLocal ? kEditOnC : kRecordedTitle};
  const SyncSummary on_a = synced(*a_);
  EXPECT_EQ(on_a.audio_uploaded, 0u) << "the kept version does not make A upload the audio again";
  expect_settled(*a_, on_a, expected);
  expect_settled(*c_, synced(*c_), expected);
  EXPECT_EQ(rows(*c_, "SELECT COUNT(*) FROM sync_conflicts"), Rows{"1"}) << "the question was asked once";
  SCOPED_TRACE("D");
  expect_settled(*d_, import_code_and_sync(*d_, code), expected);
  expect_one_asset_everywhere({c_.get(), d_.get()});
}

INSTANTIATE_TEST_SUITE_P(RotationAudio, RotationAudioEditOnCTest,
                         ::testing::Values(Answer::KeepLocal, Answer::UseRemote),
                         [](const auto& info) { return info.param == Answer::KeepLocal ? "KeepLocal" : "UseRemote"; });

// The old asset goes only once the service holds a document that refers to the new one: not while the push
// of that document lost its reply, and a deletion that fails is tried again by the next run.
TEST_F(RotationAudioTest, TheReplacedAssetGoesOnlyAfterTheAcknowledgementAndAFailedDeletionIsRetried) {
  three_devices_hold_the_recorded_note();
  const Rows first = remote_assets(*a_);
  ASSERT_EQ(first.size(), 1u);
  const RevokeDeviceReply reply = revoke_b_while([] {});
  finish_rotation_on(*a_);
  ASSERT_FALSE(sync_.rotation_pending(kServiceAccount));

  sync_.cut_replies("POST", "/push", 1);
  const std::string run = call(*a_, "sync_now", kSyncNowArgs);
  EXPECT_FALSE(run.starts_with("ok:") && run.find(R"("pending":0)") != std::string::npos) << run;
  const Rows second = remote_assets(*a_);
  ASSERT_EQ(second.size(), 1u);
  ASSERT_NE(second, first) << "the audio went again under the new key";
  auto held = sync_.completed_assets(kServiceAccount);
  std::sort(held.begin(), held.end());
  Rows both{first[0], second[0]};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(held, both) << "the reply of the push was lost: the old asset stays";

  sync_.script("DELETE", "/assets/" + first[0], {.status = 503, .body = R"({"error":"unavailable"})"});
  EXPECT_EQ(synced(*a_).pending, 0u);
  held = sync_.completed_assets(kServiceAccount);
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, both) << "the deletion failed on the way";

  EXPECT_EQ(synced(*a_).pending, 0u);
  EXPECT_EQ(sync_.completed_assets(kServiceAccount), second) << "the next run deleted it";
  expect_settled(*c_, import_code_and_sync(*c_, reply.recovery_code), {kPlainTitle, kRecordedTitle});
  expect_one_asset_everywhere({c_.get()});
}

// The same without a rotation: the asset A uploads for a note whose retitle by B reached the service first is
// no edit of A's. A takes B's revision and sends the asset on top of it; B learns it and fetches the audio.
TEST_F(RotationAudioTest, AnUploadThatCrossesAnotherDevicesEditIsNoConflict) {
  for (TestApp* device : {a_.get(), b_.get()}) switch_on(*device);
  recorded_note_on_a();
  synced(*a_);
  synced(*b_);
  exec(*b_, std::string("UPDATE notes SET title = '") + kWindowRetitle + "' WHERE title = '" + kRecordedTitle + "'");
  ASSERT_EQ(synced(*b_).pushed, 1u);

  ASSERT_TRUE(call(*a_, "set_sync_audio_enabled", R"({"enabled":true,"expectedAuthGeneration":1})")
                  .starts_with("ok:"));
  const SyncSummary uploaded = synced(*a_);
  EXPECT_EQ(uploaded.audio_uploaded, 1u);
  EXPECT_EQ(uploaded.conflicts, 0u);
  EXPECT_EQ(open_conflicts(*a_), Rows{"0"});
  const Rows expected{kPlainTitle, kWindowRetitle};
  EXPECT_EQ(titles(*a_), expected) << "A took B's revision";
  EXPECT_EQ(remote_assets(*a_).size(), 1u) << "A's recording keeps the asset it uploaded";
  EXPECT_EQ(uploaded.pending, 1u) << "the note goes again, with the asset, on top of B's revision";
  expect_settled(*a_, synced(*a_), expected);
  expect_settled(*b_, synced(*b_), expected);
  EXPECT_EQ(remote_assets(*b_), remote_assets(*a_));
  EXPECT_TRUE(downloaded(*b_) == wav_) << "the fetched audio is not A's";
  EXPECT_EQ(sync_.completed_assets(kServiceAccount), remote_assets(*a_));
}

}  // namespace
}  // namespace orlix::sync::testing
