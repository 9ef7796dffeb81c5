// The audio step of a sync cycle: which runs upload recordings' audio at all.
#include "sync/engine/audio_uploads.h"

#include <gtest/gtest.h>

#include "sync/assets/eligible_recording.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

class AudioUploadStepTest : public SyncEngineTest {
 protected:
  AudioUploadStepTest() {
    sync_.add_device(kServiceAccount, {.device_id = context_.device_id,
                                       .public_key = context_.client.identity()->signing_key.public_key()});
    auto conn = db().acquire();
    seed_eligible_recording(**conn, kOwner, 1, (state().recordings_dir() / "a.wav").string(), clock_.now());
    orlix::testing::write_file(state().recordings_dir() / "a.wav", "RIFF");
  }
  // "uploaded/failed/code" of the step; the fake has no object store, so an upload that runs fails at its
  // session with the storage unavailable.
  std::string step(bool audio, bool rotation_owned = false) {
    SyncStatusResponse status = healthy_status();
    status.rotation_owned_by_device = rotation_owned;
    auto outcome = engine::upload_recordings_audio(context_, status, key_, 1, audio);
    if (!outcome) return "err:" + std::string(outcome.error().code());
    return std::to_string(outcome->uploaded) + "/" + std::to_string(outcome->failed) + "/" +
           outcome->error_code.value_or("none");
  }

  engine::SyncContext context_ = open_context();
  RootKey key_ = key_filled(3);
};

TEST_F(AudioUploadStepTest, OnlyUserRunsWithAudioSyncOnAndNoRotationOfTheirOwnUpload) {
  EXPECT_EQ(step(true), "0/0/none");  // audio sync never switched on
  set_state("audio_enabled", "yes");
  EXPECT_EQ(step(true), "0/0/none");
  set_state("audio_enabled", "true");
  EXPECT_EQ(step(false), "0/0/none");
  EXPECT_EQ(step(true, /*rotation_owned=*/true), "0/0/none");
  EXPECT_EQ(requests_to("POST", "/assets/uploads"), 0u);

  EXPECT_EQ(step(true), "0/1/audio_storage_unavailable");
  EXPECT_EQ(requests_to("POST", "/assets/uploads"), 1u);
}

}  // namespace
}  // namespace orlix::sync::testing
