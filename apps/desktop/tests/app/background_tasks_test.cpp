#include "app/background_tasks.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/testing/fake_audio_service.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "support/test_app.h"
#include "platform/testing/fake_permissions.h"
#include "platform/testing/fake_window_shell.h"
#include "platform/testing/recording_event_sink.h"

namespace orlix::app {
namespace {

using namespace std::chrono_literals;
using platform::testing::RecordedEvent;
using platform::testing::RecordingEventSink;
using time::testing::ManualSteadyClock;

// Runs a forwarder on its own thread over a channel the test feeds.
struct Forwarder {
  Forwarder() {
    auto [tx, rx] = contracts::watch_channel<std::string>("");
    sender.emplace(std::move(tx));
    done = std::async(std::launch::async, [this, rx = std::move(rx)]() mutable {
      run_live_transcription_forwarder(events, std::move(rx), "cloud", clock, stop.get_token());
    });
  }
  ~Forwarder() {
    stop.request_stop();
    clock.close();
  }
  // Drops the sender and waits for the forwarder to end; false (and the forwarder released) when it does not.
  bool finish() {
    sender.reset();
    if (done.wait_for(30s) == std::future_status::ready) return true;
    stop.request_stop();
    clock.close();
    return false;
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& e : events.events()) {
      EXPECT_EQ(e.name, "transcription-snapshot");
      out.push_back(e.payload.get<std::string>());
    }
    return out;
  }

  RecordingEventSink events;
  ManualSteadyClock clock;
  std::stop_source stop;
  std::optional<contracts::WatchSender<std::string>> sender;
  std::future<void> done;
};

TEST(LiveTranscriptForwarder, ABurstBecomesAtMostTwoEventsEndingWithTheLastText) {
  Forwarder f;
  // Ten snapshots within 100 ms.
  f.sender->send("snapshot 1");
  ASSERT_TRUE(f.events.wait_for_attempts(1));
  for (int i = 2; i <= 10; ++i) {
    f.clock.advance(10ms);
    f.sender->send("snapshot " + std::to_string(i));
  }
  f.clock.wait_for_sleepers(1);  // the forwarder holds the rest back until the throttle has passed
  f.clock.advance(200ms);
  ASSERT_TRUE(f.finish());
  EXPECT_EQ(f.texts(), (std::vector<std::string>{"snapshot 1", "snapshot 10"}));
}

TEST(LiveTranscriptForwarder, WaitsOutTheThrottleBeforeTheNextEvent) {
  Forwarder f;
  f.sender->send("first");
  ASSERT_TRUE(f.events.wait_for_attempts(1));
  f.sender->send("second");
  f.clock.wait_for_sleepers(1);  // held back until 150 ms after the first event
  EXPECT_EQ(f.texts(), std::vector<std::string>{"first"});
  f.sender->send("third");
  f.clock.advance(150ms);
  ASSERT_TRUE(f.events.wait_for_attempts(2));
  ASSERT_TRUE(f.finish());
  EXPECT_EQ(f.texts(), (std::vector<std::string>{"first", "third"})) << "the latest text, read after the wait";
}

// The stop token ends the throttle's wait as it ends the wait for a change, with the clock standing still.
TEST(LiveTranscriptForwarder, AStopDuringTheThrottleEndsItAtOnce) {
  Forwarder f;
  f.sender->send("first");
  ASSERT_TRUE(f.events.wait_for_attempts(1));
  f.sender->send("second");
  f.clock.wait_for_sleepers(1);
  f.stop.request_stop();
  ASSERT_EQ(f.done.wait_for(30s), std::future_status::ready) << "the throttle outlived the stop";
  EXPECT_EQ(f.texts(), std::vector<std::string>{"first"});
}

TEST(LiveTranscriptForwarder, BlankTextIsNeverSentAndDelaysNothing) {
  Forwarder f;
  f.sender->send("");
  f.sender->send(" \n\t ");
  // No time passes: a forwarder that had counted the blank text as an event would now be asleep for good.
  f.sender->send("hello");
  ASSERT_TRUE(f.finish()) << "the forwarder waited after a blank text";
  EXPECT_EQ(f.texts(), std::vector<std::string>{"hello"});
}

TEST(LiveTranscriptForwarder, ASnapshotSentBeforeTheStartIsForwarded) {
  auto [tx, rx] = contracts::watch_channel<std::string>("");
  tx.send("early words");
  RecordingEventSink events;
  ManualSteadyClock clock;
  { auto gone = std::move(tx); }
  run_live_transcription_forwarder(events, rx, "cloud", clock, {});
  EXPECT_EQ(events.events(), (std::vector<RecordedEvent>{{"transcription-snapshot", json::Value("early words")}}));
}

TEST(LiveTranscriptForwarder, KeepsGoingWhenTheShellRefusesAnEvent) {
  Forwarder f;
  f.events.set_failing(true);
  f.sender->send("lost");
  ASSERT_TRUE(f.events.wait_for_attempts(1));
  f.events.set_failing(false);
  f.sender->send("delivered");
  f.clock.wait_for_sleepers(1);  // a refused event still starts the throttle
  f.clock.advance(150ms);
  ASSERT_TRUE(f.events.wait_for_attempts(2));
  ASSERT_TRUE(f.finish());
  EXPECT_EQ(f.texts(), std::vector<std::string>{"delivered"});
}

TEST(PeriodicTasks, AnOverrunningPassWaitsForTheNextWholeTick) {
  ManualSteadyClock clock;
  clock.set_auto_advance(true);
  const auto start = clock.now();
  std::vector<std::chrono::seconds> passes;  // when each pass began, since start
  run_every(clock, 20s, 60s, [&] {
    passes.push_back(std::chrono::duration_cast<std::chrono::seconds>(clock.now() - start));
    if (passes.size() == 1) clock.advance(150s);  // the first pass takes 150 s
    if (passes.size() == 4) clock.close();
  });
  EXPECT_EQ(passes, (std::vector<std::chrono::seconds>{20s, 200s, 260s, 320s}));
}

TEST(PeriodicTasks, TickScheduleSkipsMissedTicks) {
  const time::SteadyClock::time_point t0{};
  const struct {
    const char* name;
    std::chrono::seconds pass_ends;  // after the tick at t0
    std::chrono::seconds next;
  } cases[] = {
      {"pass_within_the_period", 5s, 60s},
      {"pass_ends_on_the_next_tick", 60s, 60s},
      {"pass_overruns_one_tick", 61s, 120s},
      {"pass_overruns_two_ticks", 150s, 180s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TickSchedule ticks(t0, 60s);
    EXPECT_EQ(ticks.next(), t0);
    ticks.advance(t0 + c.pass_ends);
    EXPECT_EQ(ticks.next(), t0 + c.next);
  }
}

TEST(AudioPrewarm, RunsOnlyWithPermissionAServiceAndNoCapture) {
  const struct {
    const char* name;
    platform::PermissionStatus microphone;
    bool has_service;
    bool capturing;
    int prewarms;
  } cases[] = {
      {"granted_idle_service", platform::PermissionStatus::Granted, true, false, 1},
      {"not_yet_asked", platform::PermissionStatus::NotDetermined, true, false, 0},
      {"denied", platform::PermissionStatus::Denied, true, false, 0},
      {"capture_running", platform::PermissionStatus::Granted, true, true, 0},
      {"no_service", platform::PermissionStatus::Granted, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orlix::testing::TempDir dir;
    testing::FakeAudioServiceFactory audio;
    audio.set_failing(!c.has_service);
    SharedState state = std::make_shared<const AppState>(AppStateDeps{.db = orlix::testing::open_migrated_database(dir.path() / "o.db"),
                                                .recordings_dir = dir.path() / "audio",
                                                .audio_factory = &audio});
    if (auto service = audio.last()) service->set_capturing(c.capturing);
    platform::testing::FakePermissions permissions;
    permissions.set_microphone(c.microphone);
    ManualSteadyClock clock;
    clock.set_auto_advance(true);
    prewarm_audio_input(permissions, state, clock);
    EXPECT_EQ(audio.last() ? audio.last()->prewarms() : 0, c.prewarms);
    EXPECT_EQ(permissions.prompts(), 0) << "the prewarm never asks";
  }
}

// The delay is a timer on the state's clock, which holds no thread: the prewarm comes once the clock has moved
// past it, and a shutdown during it drops the prewarm.
TEST(AudioPrewarm, StartingWaitsTheDelayOnATimer) {
  for (const bool shut_down_first : {false, true}) {
    SCOPED_TRACE(shut_down_first ? "shut down during the delay" : "the delay passes");
    orlix::testing::TestApp app;
    app.permissions.set_microphone(platform::PermissionStatus::Granted);
    app.handle.state->audio_input().ensure_initialized();
    auto service = app.audio.last();
    ASSERT_TRUE(service);
    start_audio_prewarm(app.handle);
    app.steady.wait_for_sleepers(1);  // the timers' thread waits for the delay
    EXPECT_EQ(service->prewarms(), 0);
    if (shut_down_first) {
      EXPECT_LT(app.timed_shutdown(), orlix::testing::TestApp::kPromptShutdown);
      EXPECT_EQ(service->prewarms(), 0);
      continue;
    }
    app.steady.advance(kAudioPrewarmDelay - 1ms);
    app.steady.wait_for_sleepers(1);
    EXPECT_EQ(service->prewarms(), 0);
    app.steady.advance(1ms);
    // The prewarm then runs on the blocking pool; spinning, no clock involved, for at most 30 s of real time.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (service->prewarms() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    EXPECT_EQ(service->prewarms(), 1);
  }
}

TEST(OverlayPrewarm, CreatesTheOverlayHidden) {
  platform::testing::FakeWindowShell shell;
  prewarm_recording_overlay(shell);
  ASSERT_TRUE(shell.window("recording-overlay"));
  EXPECT_FALSE(shell.window("recording-overlay")->visible);
  platform::testing::FakeWindowShell failing;
  failing.set_creation_error("no display");
  prewarm_recording_overlay(failing);  // logged, nothing else
  EXPECT_FALSE(failing.window("recording-overlay"));
}

}  // namespace
}  // namespace orlix::app
