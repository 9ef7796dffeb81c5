// The live transcript that a capture start opens in the background: its vocabulary, its two currency checks
// against the capture generation, and the removal of a session whose capture ended while it opened, with a
// fake manager whose opening the test holds and releases.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/held_live_manager.h"
#include "capture/live_transcript_startup.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/core/testing/log_capture.h"
#include "support/test_app.h"

namespace orlix::testing {
namespace {

using app::testing::HeldLiveManager;

// Opens live transcripts through a manager whose openings can be held, so a test can end or
// replace a capture at an exact moment of the startup. The first tests call
// run_live_transcript_startup directly with a chosen vocabulary callback; the last two go through
// the start_recording command. The startup carries the generation of its capture, and advancing
// the app's generation is what makes it stale. Results are read from the manager's sessions and
// from the log.
class LiveTranscriptStartupTest : public ::testing::Test {
 protected:
  const app::AppState& state() { return *app_.handle.state; }
  app::testing::FakeAudioService& audio() {
    // The fake service appears when the audio input is first initialised, so the helper does that
    // on demand and later calls reuse the same service.
    if (!app_.audio.last()) state().audio_input().ensure_initialized();
    return *app_.audio.last();
  }
  // A capture running on the fake audio service, with its generation, as a start leaves it.
  std::uint64_t capture() {
    EXPECT_TRUE(audio().start("local:default", "voice-note", contracts::CaptureMode::MicOnly));
    return state().capture().advance_capture_generation();
  }
  capture::LiveTranscriptStartup startup(std::uint64_t generation,
                                          std::function<Result<std::vector<std::string>>()> vocabulary) {
    return {.generation = generation, .owner_key = "local:default", .manager = manager_,
            .frames = audio().chunks(), .sample_rate_hz = 16000, .build_vocabulary = std::move(vocabulary)};
  }
  bool logged(std::string_view start) { return logs_.has_starting_with(start); }
  // Waits (in real time, bounded) for a line that a background task logs.
  bool eventually_logged(std::string_view start) {
    // The limit bounds a failing test; a passing one returns as soon as the line is there.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!logged(start)) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::yield();
    }
    return true;
  }

  // Declared before app_, whose initialiser hands this manager to the app. logs_ also comes first,
  // so it records from the app's construction on.
  std::shared_ptr<HeldLiveManager> manager_ = std::make_shared<HeldLiveManager>();
  log::testing::LogCapture logs_;
  TestApp app_{[this](app::AppStateDeps& deps) { deps.live_transcription = manager_; }};
};

TEST_F(LiveTranscriptStartupTest, ACaptureStoppedDuringTheVocabularyOpensNoSession) {
  const auto generation = capture();
  capture::run_live_transcript_startup(app_.handle, startup(generation, [this] {
    // The stop happens inside the callback, after the startup began but before it opens anything.
    // The check after the vocabulary must notice it, so the manager never receives the words.
    state().capture().advance_capture_generation();  // the stop
    return Result<std::vector<std::string>>(std::vector<std::string>{"Orlix"});
  }));
  EXPECT_TRUE(logged("Skipping stale live startup (generation=" + std::to_string(generation) + ")"));
  EXPECT_TRUE(manager_->vocabularies().empty());
}

TEST_F(LiveTranscriptStartupTest, ACaptureStoppedWhileItsSessionOpensRemovesOnlyThatSession) {
  const auto generation = capture();
  manager_->hold(true);
  auto run = std::async(std::launch::async, [&] {
    capture::run_live_transcript_startup(app_.handle, startup(generation, [] {
      return Result<std::vector<std::string>>(std::vector<std::string>{"Orlix", "Budget"});
    }));
  });
  // Makes sure the opening is under way before the capture ends; otherwise the earlier check could
  // stop the startup and the late removal would go untested.
  manager_->wait_for_openings(1);
  audio().end_capture();
  state().capture().advance_capture_generation();
  // Started before the held opening is released, so both sessions exist when the stale startup
  // cleans up. Removing whatever is active would hit this one; session 1 is the one to go.
  const auto newer = manager_->start_other_session();  // the next capture's session
  manager_->hold(false);
  run.get();
  EXPECT_EQ(manager_->aborted(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(manager_->active(), newer) << "the newer capture's session keeps running";
  EXPECT_TRUE(logged("Live startup completed after its capture ended; removing only that stale session"));
  EXPECT_EQ(manager_->vocabularies()[0], (std::vector<std::string>{"Orlix", "Budget"}));
}

TEST_F(LiveTranscriptStartupTest, AVocabularyFailureStillOpensASessionWithoutOne) {
  const auto generation = capture();
  // A vocabulary improves recognition but isn't required: its error is logged and the session
  // opens with an empty list.
  capture::run_live_transcript_startup(app_.handle, startup(generation, [] {
    return Result<std::vector<std::string>>(error::Error::audio("unreadable"));
  }));
  EXPECT_TRUE(logged("Failed to build vocabulary: Audio error: unreadable. Proceeding without."));
  ASSERT_EQ(manager_->vocabularies().size(), 1u);
  EXPECT_TRUE(manager_->vocabularies()[0].empty());
  EXPECT_EQ(manager_->active(), 1u);
  EXPECT_TRUE(logged("Live transcription started (source: 16000Hz \u2192 16kHz)"));
}

TEST_F(LiveTranscriptStartupTest, AFailingProviderLeavesTheCaptureRunningAfterTheStartReplied) {
  manager_->fail_with(error::Error::audio("Live session already active"));
  // The opening stays held while the command is called, so a reply that waited for it would never
  // come.
  manager_->hold(true);
  EXPECT_EQ(app_.call("start_recording", "{}"), R"(ok:"Recording started")") << "the reply does not wait";
  manager_->wait_for_openings(1);
  manager_->hold(false);
  // The failure is logged by a background task after the reply, so the test polls for it.
  EXPECT_TRUE(eventually_logged(
      "Failed to start live transcription: Audio error: Live session already active. Will use batch mode."));
  EXPECT_TRUE(audio().capture_active());
  EXPECT_EQ(state().agent().current_state().kind(), agent::AgentStateKind::Listening);
}

TEST_F(LiveTranscriptStartupTest, LocalOnlyModeStartsNoLiveTranscript) {
  ASSERT_EQ(app_.call("update_privacy_config", R"({"input":{"offlineOnly":true}})").substr(0, 3), "ok:");
  EXPECT_EQ(app_.call("start_recording", "{}"), R"(ok:"Recording started")");
  // Checked without waiting: the decision to skip has been made by the time the command replies.
  EXPECT_TRUE(logged("Skipping live transcription because external processing is not allowed"));
  EXPECT_TRUE(manager_->vocabularies().empty());
}

}  // namespace
}  // namespace orlix::testing
