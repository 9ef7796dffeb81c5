// Every command of the audio service in every state of a capture, on scripted engines: idle (no engine yet),
// recording, paused, stopping (a stop held inside the engine while it holds the stop slot) and thread gone
// (the audio thread failed). Commands answered by the handle come back while the stop is held; the others
// queue behind it and see the state it leaves.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "audio_service_harness.h"

namespace orlix::audio_service::testing {
namespace {

// The state picks the setup built before the command runs: Paused starts a capture and then pauses
// it, Stopping parks a real stop on a second thread, ThreadGone comes from an engine creation that
// throws. A new enumerator needs its own branch in the test's switch, since without one the
// command would meet an idle service.
enum class State { Idle, Recording, Paused, Stopping, ThreadGone };

using Run = std::string (*)(AudioService&);

std::string start(AudioService& s) { return reply_text(s.start("user_1", "voice-note", CaptureMode::MicOnly)); }
// Asks for the stop without claiming the slot first, so the answer in the Stopping state comes
// from the thread and not from a refused claim.
std::string stop(AudioService& s) {
  auto r = s.stop();
  return r ? "result" : r.error().to_string();
}
// The claim lives in `g` and is given up when the helper returns, so a row that answers "claimed"
// leaves no slot taken.
std::string claim_stop(AudioService& s) {
  auto g = s.begin_recording_operation("stop");
  return g ? "claimed" : g.error().to_string();
}
std::string cancel(AudioService& s) { return reply_text(s.cancel()); }
std::string cancel_claimed(AudioService& s) { return reply_text(s.cancel_claimed()); }
std::string pause(AudioService& s) { return reply_text(s.pause()); }
std::string resume(AudioService& s) { return reply_text(s.resume()); }
std::string sample_rate(AudioService& s) {
  auto r = s.sample_rate();
  return r ? std::to_string(*r) : r.error().to_string();
}
// Keeps three outcomes apart: "false" is a successful answer that the prewarm was skipped because
// a capture runs, not an error.
std::string prewarm(AudioService& s) {
  auto r = s.prewarm();
  return r ? (*r ? "true" : "false") : r.error().to_string();
}

struct StateCase {
  const char* name;
  State state;
  Run command;
  std::string expect;
  // Must match the command: a queued command marked false would be waited for before the stop is
  // released, and the test would hang.
  bool queued_behind_stop = false;  // Stopping only: the thread answers once the held stop is done
};

constexpr const char* kNoRecording = "Audio error: No active recording";
constexpr const char* kBusy = "Audio error: Audio capture is already active or finalizing";
constexpr const char* kNotRunning = "Audio error: Audio thread not running";

// Rows run on a fresh harness, so their order does not matter. Queued rows expect the state after
// the stop: prewarm answers "true" because the capture has ended, and the sample rate is still
// 16000 because a successful stop keeps the engine.
const StateCase kCases[] = {
    {"idle_start", State::Idle, start, "ok"},
    {"idle_stop", State::Idle, stop, kNoRecording},
    {"idle_claim_stop", State::Idle, claim_stop, kNoRecording},
    {"idle_cancel", State::Idle, cancel, kNoRecording},
    {"idle_cancel_claimed", State::Idle, cancel_claimed, "Audio error: No cancellable recording"},
    {"idle_pause", State::Idle, pause, kNoRecording},
    {"idle_resume", State::Idle, resume, kNoRecording},
    {"idle_sample_rate_without_engine", State::Idle, sample_rate, "0"},
    {"idle_prewarm", State::Idle, prewarm, "true"},

    {"recording_start", State::Recording, start, kBusy},
    {"recording_stop", State::Recording, stop, "result"},
    {"recording_claim_stop", State::Recording, claim_stop, "claimed"},
    {"recording_cancel", State::Recording, cancel, "ok"},
    {"recording_cancel_claimed", State::Recording, cancel_claimed, "ok"},
    {"recording_pause", State::Recording, pause, "ok"},
    {"recording_resume", State::Recording, resume, "ok"},
    {"recording_sample_rate", State::Recording, sample_rate, "16000"},
    {"recording_prewarm_skipped", State::Recording, prewarm, "false"},

    {"paused_start", State::Paused, start, kBusy},
    {"paused_stop", State::Paused, stop, "result"},
    {"paused_claim_stop", State::Paused, claim_stop, "claimed"},
    {"paused_cancel", State::Paused, cancel, "ok"},
    {"paused_pause_again", State::Paused, pause, "ok"},
    {"paused_resume", State::Paused, resume, "ok"},
    {"paused_sample_rate", State::Paused, sample_rate, "16000"},
    {"paused_prewarm_skipped", State::Paused, prewarm, "false"},

    {"stopping_start", State::Stopping, start, kBusy},
    {"stopping_claim_stop", State::Stopping, claim_stop, "Audio error: Recording stop already in progress"},
    {"stopping_cancel", State::Stopping, cancel, "Audio error: Recording cancel already in progress"},
    {"stopping_second_stop", State::Stopping, stop, kNoRecording, true},
    {"stopping_cancel_claimed", State::Stopping, cancel_claimed, "Audio error: No cancellable recording", true},
    {"stopping_pause", State::Stopping, pause, kNoRecording, true},
    {"stopping_resume", State::Stopping, resume, kNoRecording, true},
    {"stopping_sample_rate_keeps_engine", State::Stopping, sample_rate, "16000", true},
    {"stopping_prewarm_after_stop", State::Stopping, prewarm, "true", true},

    {"gone_start", State::ThreadGone, start, kNotRunning},
    {"gone_stop", State::ThreadGone, stop, kNotRunning},
    {"gone_claim_stop", State::ThreadGone, claim_stop, kNoRecording},
    {"gone_cancel", State::ThreadGone, cancel, kNoRecording},
    {"gone_cancel_claimed", State::ThreadGone, cancel_claimed, kNotRunning},
    {"gone_pause", State::ThreadGone, pause, kNotRunning},
    {"gone_resume", State::ThreadGone, resume, kNotRunning},
    {"gone_sample_rate_is_an_error", State::ThreadGone, sample_rate, kNotRunning},
    {"gone_prewarm", State::ThreadGone, prewarm, kNotRunning},
};

class AudioServiceStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(AudioServiceStateTest, AnswersAsSpecified) {
  const auto& c = GetParam();
  AudioServiceHarness h;
  std::future<std::string> held_stop;
  switch (c.state) {
    case State::Idle: break;
    case State::Paused:
      ASSERT_EQ(reply_text(h.start()), "ok");
      ASSERT_EQ(reply_text(h.service->pause()), "ok");
      break;
    case State::Recording: ASSERT_EQ(reply_text(h.start()), "ok"); break;
    case State::Stopping: {
      ASSERT_EQ(reply_text(h.start()), "ok");
      // Set before the stopping thread exists; set later, the stop could pass the engine's wait
      // and finish before the command runs.
      h.engine->hold_stop = true;
      held_stop = std::async(std::launch::async, [service = h.service] {
        // The guard lives until the stop has answered, which is why a second claim is refused
        // during the hold.
        auto guard = service->begin_recording_operation("stop");
        if (!guard) return guard.error().to_string();
        auto r = service->stop();
        return r ? std::string("result") : r.error().to_string();
      });
      // Once the engine's stop has been entered, the claim is taken and the audio thread is
      // blocked. Without this wait the command could still meet a plain recording.
      h.engine->wait_stop_entered();
      ASSERT_TRUE(h.service->finalizing());
      break;
    }
    case State::ThreadGone:
      h.engine->throw_on_create = true;
      // The caller whose command hit the failure is told of a crash; later commands get the
      // answers of the gone rows.
      ASSERT_EQ(reply_text(h.start()), "Audio error: Audio thread crashed");
      break;
  }

  std::string got;
  if (c.state == State::Stopping) {
    // Runs on its own thread because a queued command blocks until the stop is released, and the
    // release comes from this thread.
    auto answer = std::async(std::launch::async, [&] { return c.command(*h.service); });
    // Taken before the release, the answer proves that the command does not wait for the held
    // stop.
    if (!c.queued_behind_stop) got = answer.get();
    h.engine->release_stop();
    EXPECT_EQ(held_stop.get(), "result");
    if (c.queued_behind_stop) got = answer.get();
  } else {
    got = c.command(*h.service);
  }
  EXPECT_EQ(got, c.expect);
}

// The case names become part of test names such as
// EveryState/AudioServiceStateTest.AnswersAsSpecified/idle_start, so they must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryState, AudioServiceStateTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::audio_service::testing
