// A dictation's start and cancel through the dispatcher, on the fake audio service and the manual clocks: the
// refusals, the phases and events of a start, the first-audio wait, the provider choice, the time-limit watch,
// the background tasks (cursor context, direct live start) and the cancel with its bounded aborts.
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/held_live_manager.h"
#include "dictation/activate_app.h"
#include "dictation/clipboard_copy.h"
#include "dictation/dictation_app_test.h"
#include "dictation/dictation_cancel.h"
#include "dictation/dictation_start.h"
#include "dictation/dictation_start_support.h"
#include "dictation/dictation_startup_tasks.h"
#include "dictation/dictation_time_limit.h"
#include "dictation/format_and_paste.h"
#include "dictation/recording_stop_task.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "platform/testing/fake_desktop_input.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;
using app::RecordingMode;
using app::RecordingPhase;

class DictationStartTest : public DictationAppTest {
 public:
  // The microphone has delivered audio, so that a start does not wait for it.
  void speak() {
    // Both feeds are filled, the captured chunks and the input samples, each with 160 samples that
    // are not silent.
    audio().send_chunk(audio::CaptureChunk{.samples = std::vector<std::int16_t>(160, 500)});
    audio().send_input_samples(std::vector<std::int16_t>(160, 500));
  }
  // The audio must be sent before the command. Without it the start waits for a first chunk on the
  // manual clock, which this helper does not move. A failed assertion here leaves the helper, not
  // the calling test.
  void start() {
    speak();
    ASSERT_EQ(call("start_dictation"), "ok:null");
  }
  // The lifecycle events as "phase/provider", "dictation-started" and "dictation-cancelled" by name.
  std::vector<std::string> road() {
    // Other events are passed over, so a test can compare the whole sequence for equality without
    // being upset by unrelated ones. A missing provider is written as "null", which keeps phases
    // before the provider choice visible.
    std::vector<std::string> out;
    for (const auto& e : app().events.events()) {
      if (e.name == "dictation-lifecycle") {
        const auto& provider = e.payload["provider"];
        out.push_back(e.payload["phase"].get<std::string>() + "/" +
                      (provider.is_null() ? "null" : provider.get<std::string>()));
      } else if (e.name == "dictation-started" || e.name == "dictation-cancelled") {
        out.push_back(e.name + ":" + e.payload_json);
      }
    }
    return out;
  }
  json::Value lifecycle() { return ok_value("get_dictation_lifecycle"); }
  // Waits (in real time, bounded) until the events contain `entry` of road().
  bool eventually_on_road(const std::string& entry) {
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < limit) {
      for (const auto& e : road()) {
        if (e == entry) return true;
      }
      std::this_thread::yield();
    }
    return false;
  }
  std::future<std::string> call_async(std::string command) {
    return std::async(std::launch::async, [this, command] { return call(command); });
  }
  // A running dictation set up by hand, with its stamp, as a start leaves it for its live task.
  dictation::LiveStartupStamp running_dictation() {
    // The dictation generation advances before the session starts, and the capture generation
    // after it. The stamp is read last, so it is current until the test itself moves something.
    auto& capture = state().capture();
    const auto generation = capture.advance_dictation_generation();
    capture.start_recording_session_with_phase(RecordingMode::Dictation, RecordingPhase::Active, std::nullopt);
    return {.dictation_generation = generation,
            .capture_generation = capture.advance_capture_generation(),
            .privacy_generation = capture.privacy_generation()->load(),
            .owner = capture.current_capture_owner_context()};
  }
};

// The two refusals have different sources: in one case the microphone is capturing, in the other
// it is idle but a session is still in its stopping phase.
TEST_F(DictationStartTest, AStartIsRefusedWhileAnotherCaptureRunsOrStops) {
  const struct {
    const char* name;
    void (*arrange)(DictationStartTest&);
    const char* error;
  } cases[] = {
      {"microphone_busy", [](DictationStartTest& t) { t.audio().set_capturing(true); },
       "Audio capture is already active or finalizing"},
      {"previous_capture_stopping",
       [](DictationStartTest& t) {
         t.state().capture().start_recording_session_with_phase(RecordingMode::Meeting, RecordingPhase::Stopping, 1);
       },
       "Previous capture is still stopping"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    EXPECT_EQ(call("start_dictation"), std::string("err:") + c.error);
    EXPECT_TRUE(road().empty()) << "no operation is begun";
    // The generation is still 0, so a refusal comes before the counter moves and cannot make the
    // stamps of a running dictation stale.
    EXPECT_EQ(state().capture().dictation_generation(), 0u);
    // Both arrangements are undone whichever was made, so that the next case is refused for its
    // own reason.
    audio().set_capturing(false);
    state().capture().end_recording_session();
  }
}

// The start's failure names what refused it; the command answers its text unchanged.
TEST_F(DictationStartTest, EachRefusalIsAKindTheCallerCanActOn) {
  using Kind = dictation::StartFailureKind;
  // Busy covers both the capturing microphone and the stopping session, while a microphone that
  // fails to open has its own kind. A caller can tell "try later" from a broken device without
  // reading the text.
  const struct {
    const char* name;
    void (*arrange)(DictationStartTest&);
    Kind kind;
    const char* text;
  } cases[] = {
      {"microphone_busy", [](DictationStartTest& t) { t.audio().set_capturing(true); }, Kind::Busy,
       "Audio capture is already active or finalizing"},
      {"previous_capture_stopping",
       [](DictationStartTest& t) {
         t.state().capture().start_recording_session_with_phase(RecordingMode::Meeting, RecordingPhase::Stopping, 1);
       },
       Kind::Busy, "Previous capture is still stopping"},
      {"microphone_fails", [](DictationStartTest& t) { t.audio().set_start_error(error::Error::audio("device gone")); },
       Kind::AudioFailed, "Failed to start audio: Audio error: device gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    const auto started = dictation::start_dictation(app().handle);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().kind(), c.kind);
    EXPECT_EQ(started.error().text(), c.text);
    // The start is sent a second time, now through the dispatcher. Getting the same text again
    // also shows that the first attempt left nothing behind: after a failed microphone the second
    // one must not be answered as busy.
    EXPECT_EQ(call("start_dictation"), std::string("err:") + c.text);
    audio().set_capturing(false);
    audio().set_start_error(std::nullopt);
    state().capture().end_recording_session();
  }
}

TEST_F(DictationStartTest, AStartWalksThePhasesAndACancelEndsItWithoutAnyRecording) {
  start();
  // opening_transport appears twice: first while no provider is chosen, then with the chosen one.
  // dictation-started comes last, after the phase has reached capturing.
  EXPECT_EQ(road(), (std::vector<std::string>{"preparing_audio/null", "opening_transport/null",
                                              "opening_transport/cloud-live-relay", "capturing/cloud-live-relay",
                                              "dictation-started:null"}));
  const auto first = app().events.events().front();
  EXPECT_EQ(first.payload["startedAt"], first.payload["updatedAt"]);
  // rfind with position 0 looks for the text at the very start. The raw JSON is used because the
  // order of the keys is the point here.
  EXPECT_EQ(first.payload_json.rfind(R"({"captureId":")", 0), 0u) << "keys in the record's order";
  ASSERT_EQ(audio().starts().size(), 1u);
  EXPECT_EQ(audio().starts()[0].source, "dictation");
  // Nobody is signed in, so the capture belongs to the local owner, and the owner context below
  // must name the same one.
  EXPECT_EQ(audio().starts()[0].owner_key, "local:default");
  EXPECT_EQ(state().capture().recording_session()->phase, RecordingPhase::Active);
  EXPECT_EQ(state().capture().capture_owner_context()->owner_key, "local:default");
  EXPECT_EQ(lifecycle()["phase"], "capturing");
  EXPECT_EQ(lifecycle()["provider"], "cloud-live-relay");
  EXPECT_EQ(lifecycle()["generation"], 1);
  // The running dictation now meets the same refusal as any other active capture.
  EXPECT_EQ(call("start_dictation"), "err:Audio capture is already active or finalizing");

  // The events of the start are dropped, so the next comparison covers the cancel alone.
  app().events.clear();
  EXPECT_EQ(call("cancel_dictation"), "ok:null");
  // The cancelled phase still names the provider of the dictation that it ended, and the event for
  // the front end follows it.
  EXPECT_EQ(road(), (std::vector<std::string>{"cancelled/cloud-live-relay", "dictation-cancelled:null"}));
  EXPECT_EQ(lifecycle()["phase"], "cancelled");
  EXPECT_FALSE(state().capture().recording_session());
  EXPECT_FALSE(state().capture().capture_owner_context());
  EXPECT_EQ(audio().cancels(), 1);
  EXPECT_FALSE(audio().operation_in_progress()) << "the claim is released";
  EXPECT_TRUE(logged("Aborted cloud-live dictation session (cancel_dictation)"));
  EXPECT_FALSE(logged("Aborted live dictation session")) << "no direct slot, no line";
  // The recordings directory may be missing or empty; either way no audio file was left by the
  // cancelled dictation. The count of notes below shows the same for the database.
  EXPECT_FALSE(std::filesystem::exists(state().recordings_dir()) && !std::filesystem::is_empty(state().recordings_dir()));
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes"), "0");

  // A second start succeeds, which proves that the cancel released the session, the owner and the
  // microphone.
  start();
  EXPECT_EQ(lifecycle()["generation"], 2) << "each start advances the generation by one";
}

TEST_F(DictationStartTest, AGhostSessionIsEndedAndTheDictationStarts) {
  // The session says that a meeting is active while the audio service captures nothing. Such a
  // leftover must not block the user, so the start ends it and goes on, unlike a session that is
  // still stopping.
  state().capture().start_recording_session_with_phase(RecordingMode::Meeting, RecordingPhase::Active, 3);
  start();
  EXPECT_TRUE(logged("Ghost recording session found without active audio capture; self-healing before dictation "
                     "start"));
  EXPECT_EQ(state().capture().recording_session()->mode, RecordingMode::Dictation);
}

TEST_F(DictationStartTest, ASilentMicrophoneOnlyDelaysTheStart) {
  // speak() is not called here, so no chunk arrives. With auto-advance the waits on the manual
  // clock run out without the test moving it, and the 1200ms pass without real delay.
  app().steady.set_auto_advance(true);
  EXPECT_EQ(call("start_dictation"), "ok:null");
  EXPECT_TRUE(logged("Dictation audio did not produce a first chunk within 1200ms; continuing startup on best-effort "
                     "basis"));
  EXPECT_EQ(lifecycle()["phase"], "capturing");
}

TEST_F(DictationStartTest, PrivacyKeepsTheDictationLocalButStillCapturing) {
  // With outbound calls blocked the live provider is skipped, but recording must go on: the phase
  // still reaches capturing and the provider becomes local-batch.
  set_outbound_blocked(true, false);
  start();
  EXPECT_TRUE(logged("Skipping live dictation because offline-only mode is enabled"));
  EXPECT_EQ(lifecycle()["provider"], "local-batch");
  EXPECT_EQ(lifecycle()["phase"], "capturing");
}

TEST_F(DictationStartTest, AFailedMicrophoneEndsTheDictation) {
  audio().set_start_error(error::Error::audio("device gone"));
  EXPECT_EQ(call("start_dictation"), "err:Failed to start audio: Audio error: device gone");
  // The road ends in fatal_failure without a dictation-started event, and the session that the
  // start had opened is gone again.
  EXPECT_EQ(road(), (std::vector<std::string>{"preparing_audio/null", "fatal_failure/null"}));
  EXPECT_FALSE(state().capture().recording_session());
}

// A start still running is left alone by a start sent with it, even while its microphone is not yet open; once
// it has ended, a session it left behind is a ghost that the next start heals.
TEST_F(DictationStartTest, ASessionIsAGhostOnlyOnceItsStartHasEnded) {
  auto& capture = state().capture();
  // The capture state asks this callback whether audio is running. It answers no throughout, so
  // what separates the two outcomes below is whether the first start has ended.
  const auto idle_audio = [] { return false; };
  const auto first = capture.begin_dictation_start(idle_audio);
  ASSERT_TRUE(first);
  const auto second = capture.begin_dictation_start(idle_audio);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), app::DictationStartRefusal::AnotherStillStarting);
  // The refused start must not advance the generation, as the first one would then look outdated
  // while it is still opening its microphone.
  EXPECT_EQ(capture.dictation_generation(), first->generation);
  EXPECT_EQ(capture.recording_session()->phase, RecordingPhase::Starting);
  EXPECT_FALSE(logged("Ghost recording session found"));

  // Only the start is ended, and its session stays behind in the state. That makes it a ghost,
  // which the third start heals before taking the next generation.
  capture.end_dictation_start(first->generation);
  const auto third = capture.begin_dictation_start(idle_audio);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->generation, first->generation + 1);
  EXPECT_TRUE(logged("Ghost recording session found without active audio capture; self-healing before dictation "
                     "start"));
}

// The warning is due 330s after a dictation's start and the timeout at 360s, with the 30 seconds
// left as the warning's payload. A cancelled dictation must give neither, even if a newer one runs
// by then.
TEST_F(DictationStartTest, TheTimeLimitWarnsAndTimesOutOnlyTheRunningDictation) {
  enum class Then { Nothing, CancelAtWarning, CancelBefore, NewerDictation };
  const struct {
    const char* name;
    Then then;
    std::vector<std::string> events;  // "name:payload@seconds since the first start"
  } cases[] = {
      {"still_running", Then::Nothing, {"dictation-warning:30@330", "dictation-timeout:null@360"}},
      {"cancelled_after_the_warning", Then::CancelAtWarning, {"dictation-warning:30@330"}},
      {"cancelled_before_the_warning", Then::CancelBefore, {}},
      {"a_newer_dictation_after_a_cancel", Then::NewerDictation, {"dictation-warning:30@340"}},
  };
  auto& steady = app().steady;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The manual clock is not set back between cases, so the times are measured from the start of
    // each one.
    const auto t0 = steady.now();
    std::mutex mu;
    std::vector<std::string> seen;
    // The hook runs on the thread that emits, which need not be this one; the list is therefore
    // guarded by the mutex.
    app().events.on_emit([&](std::string_view name) {
      if (name != "dictation-warning" && name != "dictation-timeout") return;
      const auto at = std::chrono::duration_cast<std::chrono::seconds>(steady.now() - t0).count();
      const auto payload = name == "dictation-warning" ? "30" : "null";
      std::lock_guard lock(mu);
      seen.push_back(std::string(name) + ":" + payload + "@" + std::to_string(at));
    });
    // The manual clock makes a timer due, but its event may come from another thread a little
    // later. This waits for it in real time, for at most 20s, and reports whether it came.
    const auto heard = [&](std::size_t count) {
      const auto limit = std::chrono::steady_clock::now() + 20s;
      while (std::chrono::steady_clock::now() < limit) {
        {
          std::lock_guard lock(mu);
          if (seen.size() >= count) return true;
        }
        std::this_thread::yield();
      }
      return false;
    };
    start();
    if (c.then == Then::CancelBefore) { ASSERT_EQ(call("cancel_dictation"), "ok:null"); }
    if (c.then == Then::NewerDictation) {
      // The second dictation starts 10s after the first, so its warning is due at 10 + 330 = 340s.
      steady.advance(10s);
      ASSERT_EQ(call("cancel_dictation"), "ok:null");
      start();
    }
    // The clock is moved to 330s after t0 however far it has come: by 330s in most cases, and by
    // 320s when the newer dictation began at 10s. A watch left from the cancelled dictation would
    // speak up here.
    steady.advance(t0 + dictation::kDictationWarningAfter - steady.now());
    if (c.then == Then::Nothing || c.then == Then::CancelAtWarning) { ASSERT_TRUE(heard(1)); }
    if (c.then == Then::CancelAtWarning) { ASSERT_EQ(call("cancel_dictation"), "ok:null"); }
    if (c.then == Then::NewerDictation) {
      // This brings the clock to 340s, where the newer dictation's own warning is due.
      steady.advance(10s);
      ASSERT_TRUE(heard(1));
    }
    // At 360s the first dictation would time out. The newer one is due at 370s, so its expected
    // list ends with the warning.
    steady.advance(t0 + dictation::kDictationTimeoutAfter - steady.now());
    if (c.then == Then::Nothing) { ASSERT_TRUE(heard(2)); }
    // Cases that still have a session are cancelled here, because the next start would otherwise
    // be refused and the timer check below would find a live watch.
    if (state().capture().recording_session()) { ASSERT_EQ(call("cancel_dictation"), "ok:null"); }
    EXPECT_EQ(app().handle.timers->pending(), 0u) << "the watch ends with its dictation";
    // The hook refers to locals of this loop pass, so it is removed before they go out of scope.
    app().events.on_emit(nullptr);
    std::lock_guard lock(mu);
    EXPECT_EQ(seen, c.events);
  }
}

// A context is attached only if the target is usable and the dictation still runs. The
// application's own window is discarded with a line in the log; after a stop nothing is kept or
// reported.
TEST_F(DictationStartTest, TheCursorContextIsKeptOnlyForAUsableTargetOfTheRunningDictation) {
  const struct {
    const char* name;
    platform::FocusedWindow window;
    RecordingPhase phase;
    bool attached;
    const char* line;
  } cases[] = {
      {"editor", {.app_name = "gedit", .app_id = "org.gnome.gedit", .window = 7}, RecordingPhase::Active, true,
       "Captured cursor context: bundle=org.gnome.gedit"},
      {"this_application", {.app_name = "Orlix", .app_id = "com.orlix.desktop", .window = 8}, RecordingPhase::Active,
       false, "Discarding unusable cursor context during startup: Orlix (com.orlix.desktop)"},
      {"stopped_right_after_the_start", {.app_name = "gedit", .app_id = "org.gnome.gedit", .window = 7},
       RecordingPhase::Stopping, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log holds the lines of earlier cases, so the case that expects silence compares counts
    // instead of searching for the text.
    const auto captured_lines = logged_count("Captured cursor context");
    app().fakes.desktop_input.set_focused_window(c.window);
    const auto stamp = running_dictation();
    state().capture().set_recording_phase(c.phase);
    // The task is called directly on this thread, so its effect can be read as soon as it returns.
    dictation::run_startup_cursor_context_capture(app().handle, stamp.dictation_generation);
    const auto kept = state().capture().recording_session()->startup_cursor_context;
    EXPECT_EQ(kept.has_value(), c.attached);
    if (c.attached) {
      EXPECT_EQ(kept->window_id, c.window.window);
    }
    if (c.line) {
      EXPECT_TRUE(logged(c.line));
    } else {
      EXPECT_EQ(logged_count("Captured cursor context"), captured_lines);
    }
    state().capture().end_recording_session();
  }
}

class DirectLiveDictationStartupTest : public DictationStartTest {
 public:
  dictation::DirectLiveDictationStartup startup(const dictation::LiveStartupStamp& stamp) {
    // The startup shares ownership of the manager and the audio service, so both stay alive while
    // the task uses them on another thread.
    return {.stamp = stamp, .manager = manager_, .audio = audio().shared_from_this()};
  }
  // Every connection of the pool, so that the vocabulary waits for one.
  std::vector<db::ConnectionPool::Lease> hold_database() {
    std::vector<db::ConnectionPool::Lease> leases;
    // The test takes four leases and keeps them, each moved out of its result; returning them in a
    // vector holds the connections until the caller clears it.
    for (int i = 0; i < 4; ++i) {
      auto lease = state().db()->acquire();
      EXPECT_TRUE(lease);
      if (lease) leases.push_back(std::move(*lease));
    }
    return leases;
  }
  std::shared_ptr<app::testing::HeldLiveManager> manager_ = std::make_shared<app::testing::HeldLiveManager>();
};

// The first pass goes on without a vocabulary; the second has the privacy switch turned while the
// task waits, and must stop before it opens a session.
TEST_F(DirectLiveDictationStartupTest, ASlowVocabularyIsLeftOutAndAPrivacyMoveMeanwhileStopsTheStart) {
  for (const bool privacy_moves : {false, true}) {
    SCOPED_TRACE(privacy_moves ? "privacy_moves" : "vocabulary_late");
    const auto stamp = running_dictation();
    auto leases = hold_database();
    std::thread task([&] { dictation::run_direct_live_dictation_startup(app().handle, startup(stamp)); });
    // The task must already be waiting on the manual clock before time moves, or the 150ms would
    // pass before its budget began.
    app().steady.wait_for_sleepers(1);
    // The switch is turned inside the wait, after the checks made at the beginning, so the check
    // that follows the vocabulary must be the one to catch it.
    if (privacy_moves) set_outbound_blocked(true, false);
    app().steady.advance(150ms);
    task.join();
    // The connections go back only after the task has ended, so the vocabulary could not be
    // finished in time by chance.
    leases.clear();
    EXPECT_TRUE(logged("Skipping dictation vocabulary for direct-live after 150ms startup budget"));
    if (privacy_moves) {
      EXPECT_TRUE(logged("Skipping live dictation startup after vocabulary build for stale generation=" +
                         std::to_string(stamp.dictation_generation)));
      // The manager is shared by both passes. Its one entry is from the first pass, so the second
      // must not have added any.
      EXPECT_EQ(manager_->vocabularies().size(), 1u) << "no second session is opened";
    } else {
      EXPECT_TRUE(logged("Dictation live transcription started (source: 16000Hz -> 16kHz, startup_ms=150, "
                         "vocab_terms=0)"));
      EXPECT_EQ(manager_->vocabularies().size(), 1u);
    }
    set_outbound_blocked(false, false);
    state().capture().end_recording_session();
  }
}

TEST_F(DirectLiveDictationStartupTest, ACaptureRateTheAudioThreadCannotTellFallsBackTo44100) {
  // The audio service cannot give its sample rate. The startup must neither fail nor use 0Hz,
  // which would describe no real source, so it goes on with 44100.
  audio().set_sample_rate_error(error::Error::audio("Audio thread not running"));
  const auto stamp = running_dictation();
  dictation::run_direct_live_dictation_startup(app().handle, startup(stamp));
  EXPECT_TRUE(logged("Dictation live transcription started (source: 44100Hz -> 16kHz"));
  EXPECT_FALSE(logged("source: 0Hz"));
  state().capture().end_recording_session();
}

TEST_F(DirectLiveDictationStartupTest, ASessionThatOpensAfterTheStopIsRemovedAlone) {
  const auto stamp = running_dictation();
  // Opening a session blocks until hold(false). That lets the test stop the dictation after the
  // opening has begun but before its session is returned.
  manager_->hold(true);
  std::thread task([&] { dictation::run_direct_live_dictation_startup(app().handle, startup(stamp)); });
  manager_->wait_for_openings(1);
  // The stop falls between the opening and the check after it, so the task gets a session that
  // nobody will use and has to remove it itself.
  state().capture().set_recording_phase(RecordingPhase::Stopping);
  manager_->hold(false);
  task.join();
  EXPECT_TRUE(logged("Dictation ended during live startup; removing only its stale direct session (generation=" +
                     std::to_string(stamp.dictation_generation) + ", session_generation=1)"));
  // Just session 1 is aborted, by its own generation, so that a session of a newer dictation would
  // be left alone.
  EXPECT_EQ(manager_->aborted(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(manager_->active(), 0u);

  // Here the dictation is outdated before the task begins. It is skipped without an opening, and
  // the count of vocabularies stays at the 1 from the first part.
  const auto stale = running_dictation();
  state().capture().advance_dictation_generation();
  dictation::run_direct_live_dictation_startup(app().handle, startup(stale));
  EXPECT_TRUE(logged("Skipping live dictation startup for stale generation=" +
                     std::to_string(stale.dictation_generation)));
  EXPECT_EQ(manager_->vocabularies().size(), 1u);
}


class DictationCancelTest : public DictationStartTest {
 public:
  // The flag is set in the constructor because gtest runs that before SetUp. The tests below use
  // live_ as the direct slot's session.
  DictationCancelTest() { with_live_transcription_ = true; }
};

// The cases fall into two groups: no dictation is there to cancel, or one runs but cannot be ended
// now. In both the command answers an error and emits no lifecycle event.
TEST_F(DictationCancelTest, ACancelIsRefusedUnlessItsDictationRuns) {
  const struct {
    const char* name;
    // The claim is passed by reference so that a case can store one in it; it then stays held
    // while the cancel is tried.
    void (*arrange)(DictationCancelTest&, std::unique_ptr<contracts::RecordingOperationClaim>&);
    const char* error;
    bool meeting_records_on = false;
  } cases[] = {
      {"nothing_recording", [](DictationCancelTest&, auto&) {}, "Audio error: No active recording"},
      {"a_meeting_records",
       [](DictationCancelTest& t, auto&) {
         ASSERT_EQ(t.call("start_recording"), R"(ok:"Recording started")");
       },
       "No canonical lifecycle for active dictation", true},
      // A new audio service numbers its captures from 1 again: the meeting's capture carries the number of the
      // last dictation's, yet it is no capture that dictation left recording.
      {"a_meeting_numbered_as_the_last_dictation_on_another_input",
       [](DictationCancelTest& t, auto&) {
         t.state().audio_input().configure("USB Mic");
         // The dictation on the other input is started and cancelled first, so that a finished
         // dictation's record exists. The assertion on the generation then makes sure that the
         // meeting really has the same number.
         t.start();
         const std::uint64_t dictated = t.audio().capture_generation();
         ASSERT_EQ(t.call("cancel_dictation"), "ok:null");
         t.state().audio_input().configure(std::nullopt);
         ASSERT_EQ(t.call("start_recording"), R"(ok:"Recording started")");
         ASSERT_EQ(t.audio().capture_generation(), dictated);
       },
       "No canonical lifecycle for active dictation", true},
      {"a_stop_holds_the_claim",
       [](DictationCancelTest& t, auto& claim) {
         // The test holds the claim as a running stop would. The cancel must not go ahead beside
         // it, and answers that an operation is in progress.
         t.start();
         claim = std::move(*t.audio().begin_recording_operation("stop"));
       },
       "Audio error: Recording cancel already in progress"},
      {"the_audio_thread_refuses",
       [](DictationCancelTest& t, auto&) {
         // Here the cancel gets its claim but the audio service fails it, and the capture goes on.
         t.start();
         t.audio().set_cancel_error(error::Error::audio("stuck"));
       },
       "Audio error: stuck"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<contracts::RecordingOperationClaim> claim;
    c.arrange(*this, claim);
    // The arrangement may have started a dictation, so its events are dropped; an empty road then
    // means that the refused cancel emitted none.
    app().events.clear();
    EXPECT_EQ(call("cancel_dictation"), std::string("err:") + c.error);
    EXPECT_TRUE(road().empty());
    // A cancel sent to the wrong kind of capture must not touch it: the meeting keeps its note and
    // its audio.
    if (c.meeting_records_on) {
      EXPECT_TRUE(state().capture().capture_note_context()) << "the meeting's note stays bound";
      EXPECT_TRUE(audio().capture_active()) << "the meeting records on";
    }
    // The claim held by the test is let go first, so the check below sees only what the cancel
    // itself might have left.
    claim.reset();
    EXPECT_FALSE(audio().operation_in_progress()) << "the claim is released";
    if (std::string_view(c.name) == "the_audio_thread_refuses") {
      // The session has moved to stopping, while the lifecycle still says capturing. This half-way
      // state must allow another cancel, which is tried once the error is removed.
      EXPECT_EQ(state().capture().recording_session()->phase, RecordingPhase::Stopping) << "left stopping";
      EXPECT_EQ(lifecycle()["phase"], "capturing") << "the operation is not moved";
      audio().set_cancel_error(std::nullopt);
      EXPECT_EQ(call("cancel_dictation"), "ok:null") << "a second cancel repeats the steps";
    } else if (audio().capture_active()) {
      // A new claim is given out and dropped again within the statement, which shows that the
      // refused cancel did not keep its own. The capture is then ended for the next case.
      EXPECT_TRUE(audio().begin_recording_operation("cancel"));
      audio().end_capture();
    }
    state().capture().end_recording_session();
    state().capture().clear_capture_owner_context();
  }
}

// The cancel and the delivery helpers refuse with a kind the caller acts on; the text is the one the front
// end shows.
TEST_F(DictationCancelTest, EachRefusalIsAKindTheCallerCanActOn) {
  using Kind = dictation::DictationFailureKind;
  // Results of different types are reduced to one pair of kind and text, so they can all be
  // compared in the same way. A success becomes an empty kind with an empty text.
  const auto refusal = [](const auto& r) {
    if (r) return std::pair(std::optional<Kind>(), std::string());
    return std::pair(std::optional(r.error().kind()), r.error().text());
  };
  const auto cancel = [&] { return refusal(dictation::cancel_dictation(app().handle)); };
  const auto refused = [](Kind kind, const char* text) { return std::pair(std::optional(kind), std::string(text)); };

  EXPECT_EQ(cancel(), refused(Kind::CancelRefused, "Audio error: No active recording"));
  ASSERT_EQ(call("start_recording"), R"(ok:"Recording started")");
  // A running meeting gives NotDictating, while an idle microphone gives CancelRefused. The two
  // tell a caller whether something else is being recorded.
  EXPECT_EQ(cancel(), refused(Kind::NotDictating, "No canonical lifecycle for active dictation"));
  ASSERT_TRUE(audio().begin_recording_operation("cancel"));
  audio().end_capture();
  state().capture().end_recording_session();
  state().capture().clear_capture_owner_context();

  start();
  audio().set_cancel_error(error::Error::audio("stuck"));
  // CancelFailed means that the dictation is still there. With the error removed, the same call
  // succeeds in the next check.
  EXPECT_EQ(cancel(), refused(Kind::CancelFailed, "Audio error: stuck")) << "still recording: retry the cancel";
  audio().set_cancel_error(std::nullopt);
  EXPECT_EQ(cancel(), std::pair(std::optional<Kind>(), std::string()));

  // A single blank counts as no text and is refused before anything is formatted or pasted.
  EXPECT_EQ(refusal(dictation::format_and_paste_dictation(app().handle, " ")),
            refused(Kind::NoText, "No text to format"));
  platform::testing::FakeDesktopInput input;
  EXPECT_EQ(refusal(dictation::activate_app(input, {})),
            refused(Kind::ActivationFailed, "Failed to activate app: No window to activate"));
  // The fake clipboard's own message must appear behind the prefix, so the cause is not lost.
  input.set_write_failure("selection refused");
  EXPECT_EQ(refusal(dictation::copy_to_clipboard(input, "dictated")),
            refused(Kind::ClipboardFailed, "Failed to copy to clipboard: selection refused"));
}

TEST_F(DictationCancelTest, AnIdleAudioThreadOrASlowLiveSessionStillCancels) {
  start();
  // The audio service reports an error but its capture ends all the same. That sets it apart from
  // the "stuck" error of the other tests: nothing records any more, so the cancel finishes and
  // clears the session.
  audio().set_cancel_error(error::Error::audio("already stopped"), /*ends_capture=*/true);
  live_->start_session(std::string("never read"));
  // Taking the live session is held, so its abort cannot finish. Auto-advance lets the 2s bound
  // pass on the manual clock, and the cancel succeeds without the abort.
  live_->hold_takes(true);
  app().steady.set_auto_advance(true);
  EXPECT_EQ(call("cancel_dictation"), "ok:null");
  // The abandoned take is released before the second round. Left pending, it could take the
  // session that is put into the slot next.
  live_->hold_takes(false);
  while (live_->takes() < 1) std::this_thread::yield();  // the abandoned take ends, with the first session
  EXPECT_TRUE(logged("Audio was already idle while cancelling dictation; clearing stale session state "
                     "(error=Audio error: already stopped, dictation_generation=1)"));
  EXPECT_TRUE(logged("Timed out aborting live dictation session after 2s (cancel_dictation)"));
  EXPECT_EQ(lifecycle()["phase"], "cancelled");
  EXPECT_FALSE(state().capture().recording_session());

  // In the second round nothing is held and the clock stands still, so the abort must end by
  // itself, with its plain line in the log instead of the timeout.
  app().steady.set_auto_advance(false);
  start();
  live_->start_session(std::string("never read"));
  EXPECT_EQ(call("cancel_dictation"), "ok:null");
  EXPECT_TRUE(logged("Aborted live dictation session (cancel_dictation)"));
}

TEST_F(DictationCancelTest, TheRecordingStopHandsTheLiveSessionOverOrAbortsIt) {
  for (const bool stop_fails : {false, true}) {
    SCOPED_TRACE(stop_fails ? "stop_fails" : "stopped");
    // The audio is started directly and not through the command, so neither a lifecycle nor a
    // relayed session exists, and the owner context has to be bound by hand.
    ASSERT_TRUE(audio().start("local:default", "dictation", contracts::CaptureMode::MicOnly));
    state().capture().bind_capture_owner_context(state().capture().current_capture_owner_context());
    live_->start_session(std::string("hello"));
    // The error is set anew in each pass, and cleared in the pass that should succeed.
    audio().set_stop_error(stop_fails ? std::optional(error::Error::audio("disk full")) : std::nullopt);
    // No relayed session runs and the direct slot's take has no grace: nothing waits for the clock.
    auto outcome = recording_stop_within_30s();
    // The outer value tells whether the stop ended within the time allowed; the inner one is the
    // stop's own result, a success or a failure.
    ASSERT_TRUE(outcome) << "the stop waited for a grace";
    auto& stopped = *outcome;
    EXPECT_FALSE(state().capture().capture_owner_context());
    EXPECT_FALSE(audio().operation_in_progress()) << "the claim is released";
    // The counter runs on over both passes: one take after the first, two after the second. A
    // failed stop must empty the slot too, or its session would be left for the next dictation.
    EXPECT_EQ(live_->takes(), stop_fails ? 2 : 1) << "the direct slot is emptied either way";
    if (stop_fails) {
      ASSERT_FALSE(stopped);
      EXPECT_EQ(stopped.error().kind(), dictation::StopFailureKind::RecordingStopFailed);
      EXPECT_EQ(stopped.error().text(), "Failed to stop recording: Audio error: disk full");
      continue;
    }
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(std::filesystem::exists(stopped->recording.wav_path));
    ASSERT_TRUE(stopped->direct);
    // The session is handed over still open; the final text "hello" is read from it here, after
    // the stop has returned.
    EXPECT_EQ(*stopped->direct->stop_and_get_final(), "hello");
    EXPECT_FALSE(stopped->cloud) << "no relayed session ran";
  }
}

}  // namespace
}  // namespace orlix::testing
