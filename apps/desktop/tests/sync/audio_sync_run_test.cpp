// Recording audio within a whole sync run: a run the user started uploads it and pushes the note again, the
// background run leaves it.
#include <gtest/gtest.h>

#include "orlix/json/convert.h"
#include "support/fake_object_store.h"
#include "sync/assets/eligible_recording.h"
#include "sync/engine/sync_run.h"
#include "sync/key_store.h"
#include "pull_fixture.h"

namespace orlix::sync::testing {
namespace {

// Runs whole sync runs through run_locked_sync against the fake sync service and a fake object
// store. SetUp starts the store, hands it to the service and stores the root key and the switches;
// seed then gives a test one recording with its file. The tests read the outcome from the run's
// summary and from the recording's remote_asset_id, so a run has to end before its checks.
const std::string kWav = "RIFF\x24\x00\x00\x00WAVEfmt the words of the meeting";

class AudioSyncRunTest : public PullTest {
 protected:
  // GTEST_SKIP returns from SetUp and keeps the test body from running, so the tests use store_
  // without a null check. The runs are given no key as an argument, which is why one is put in the
  // key store here.
  void SetUp() override {
    std::string why;
    store_ = orlix::testing::FakeObjectStore::start(&why);
    if (!store_) GTEST_SKIP() << why;
    store_->trust_in_this_process();
    sync_.use_object_store(store_.get());
    put_key(key_store::kRootKeyService, key());
    set_state("enabled", "true");
    set_state("key_configured", "true");
    set_state("audio_enabled", "true");
  }
  void seed(std::int64_t id, const std::string& name) {
    const auto path = state().recordings_dir() / name;
    orlix::testing::write_file(path, kWav);
    auto conn = db().acquire();
    // The size comes from the same string that was written, so the row and the file agree.
    seed_eligible_recording(**conn, kOwner, id, path.string(), clock_.now(), static_cast<std::int64_t>(kWav.size()));
  }

  std::unique_ptr<orlix::testing::FakeObjectStore> store_;
};

TEST_F(AudioSyncRunTest, OnlyARunTheUserStartedUploadsTheAudio) {
  seed(1, "a.wav");
  // The background run goes first, while the recording still has no remote asset. After the other
  // run there would be nothing left to tell the two apart.
  auto background = engine::run_locked_sync(state(), std::nullopt, 1, /*audio=*/false);
  ASSERT_TRUE(background) << background.error().code();
  EXPECT_EQ(background->audio_uploaded, 0u);
  EXPECT_EQ(scalar("SELECT remote_asset_id FROM recordings WHERE id = 1"), "NULL");

  auto asked = engine::run_locked_sync(state(), std::nullopt, 1, /*audio=*/true);
  ASSERT_TRUE(asked) << asked.error().code();
  EXPECT_EQ(asked->audio_uploaded, 1u);
  EXPECT_EQ(asked->audio_failed, 0u);
  EXPECT_EQ(asked->audio_error_code, std::nullopt);
  EXPECT_GE(asked->pushed, 1u);  // the note goes out again with its recording's remote asset
  EXPECT_NE(scalar("SELECT remote_asset_id FROM recordings WHERE id = 1"), "NULL");
  EXPECT_FALSE(store_->holds_bytes("the words of the meeting"));
}

TEST_F(AudioSyncRunTest, AFailedUploadIsReportedWhileTheRunSucceeds) {
  seed(1, "a.wav");
  // The refusal comes from the object store, not from the sync service, so it counts as one failed
  // upload and the run still returns a summary.
  store_->script("PUT", {.status = 503});
  auto summary = engine::run_locked_sync(state(), std::nullopt, 1, /*audio=*/true);
  ASSERT_TRUE(summary) << summary.error().code();
  EXPECT_EQ(summary->audio_uploaded, 0u);
  EXPECT_EQ(summary->audio_failed, 1u);
  EXPECT_EQ(summary->audio_error_code, "audio_storage_unavailable");
  // The code has to survive into the summary's JSON as well, where its key is in camel case.
  EXPECT_EQ(json::to_text(*summary).find(R"("audioErrorCode":"audio_storage_unavailable")") != std::string::npos,
            true);
}

}  // namespace
}  // namespace orlix::sync::testing
