// The controls of a running capture on the fakes: what pause, resume, stop and cancel leave in the agent state
// and the four indicators, their refusals, the stop-or-cancel claim, and the processing cancel with its two
// bounded aborts driven by the manual steady clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "orlix/core/testing/log_capture.h"
#include "auth_store/auth_store.h"
#include "capture/capture_append.h"
#include "capture/capture_controls.h"
#include "capture/capture_start.h"
#include "capture/capture_stop.h"
#include "capture/capture_toggle.h"
#include "capture/note_segments.h"
#include "capture/recording_waveform.h"
#include "orlix/db/bound_query.h"
#include "orlix/stt/testing/fake_whisper_runtime.h"
#include "support/test_app.h"

namespace orlix::testing {
namespace {

using app::testing::FakeAudioService;
using app::testing::ScriptedDirectLiveTranscription;

// Holds one app and the fakes behind it. The app is built on first use, so a test sets
// no_audio_backend_ or own_audio_ before anything that reaches app(); a later change has no effect
// until app_ is reset.
class CaptureControlsTest : public ::testing::Test {
 protected:
  // Writes the model file first, then builds the app with a callback that swaps in this fixture's
  // fakes. Later calls return the same app, so events, state and the clock carry over within a
  // test.
  TestApp& app() {
    if (!app_) {
      std::filesystem::create_directories(models_.path());
      // The content is no real model: recognition goes through the fake whisper runtime, so the
      // file just has to exist under the directory given as models_dir.
      std::ofstream(models_.path() / "ggml-base.bin") << "model";
      app_ = std::make_unique<TestApp>([this](app::AppStateDeps& deps) {
        if (no_audio_backend_) deps.audio_factory = nullptr;
        // Comes after the null assignment, so a factory set here wins if both options are on. The
        // deps get a raw pointer into own_audio_, which therefore has to outlive the app.
        if (own_audio_) deps.audio_factory = &*own_audio_;
        deps.live_transcription = live_;
        deps.transcription_engine.whisper_runtime = whisper_;
        if (deps.storage_layout) deps.storage_layout->models_dir = models_.path();
      });
    }
    return *app_;
  }
  const app::AppState& state() { return *app().handle.state; }
  // Gives the fake service the app is using, and has the app create it if none exists yet. Needs a
  // working factory, since the result of last() is dereferenced unchecked.
  FakeAudioService& audio() {
    if (!app().audio.last()) app().handle.state->audio_input().ensure_initialized();
    return *app().audio.last();
  }
  // Flattens the reply to one string, "ok:" plus the body or "err:" plus the message. Tests that
  // need the body as JSON use respond() instead.
  std::string call(std::string_view command) { return app().call(command, "{}"); }
  // Starts a capture, then empties the recorded events and indicator calls so that later checks
  // see just what the command under test adds. The ASSERT leaves this helper alone; the calling
  // test runs on after a failed start.
  void start() {
    ASSERT_EQ(call("start_recording"), R"(ok:"Recording started")");
    app().events.clear();
    app().fakes.indicators.clear();
  }
  // Keeps the two state events in the order they were emitted and drops the rest. The payload is
  // dumped as JSON, so a string keeps its quotes: agent-state:"idle".
  std::vector<std::string> state_events() {
    std::vector<std::string> out;
    for (const auto& e : app().events.events()) {
      if (e.name == "recording-state" || e.name == "agent-state") out.push_back(e.name + ":" + e.payload.dump());
    }
    return out;
  }
  // Returns text so that a failed query or a missing row gives "?", which fails the comparison
  // instead of crashing. The table name is joined into the SQL because a name can't be a bound
  // parameter; pass literals.
  std::string count(std::string_view table) {
    auto conn = state().db()->acquire();
    auto row = db::query_first_row(**conn, "SELECT COUNT(*) FROM " + std::string(table), {});
    return row && *row ? std::to_string((**row).values().at(0).as_integer()) : "?";
  }
  agent::AgentStateKind agent_kind() { return state().agent().current_state().kind(); }

  bool no_audio_backend_ = false;
  std::optional<app::testing::FakeAudioServiceFactory> own_audio_;  // replaces the app's factory when set
  TempDir models_;
  std::shared_ptr<stt::testing::FakeWhisperRuntime> whisper_ = std::make_shared<stt::testing::FakeWhisperRuntime>();
  std::shared_ptr<ScriptedDirectLiveTranscription> live_ = std::make_shared<ScriptedDirectLiveTranscription>();
  log::testing::LogCapture logs_;
  // Declared last so that it is destroyed first: the app goes while the audio factory, the models
  // directory, the fakes and the log capture still exist. Keep new members it depends on above
  // this line.
  std::unique_ptr<TestApp> app_;
};

// One row of the control table. events and indicators hold the full expected sequences, so an
// extra, missing or reordered call fails the row.
struct ControlCase {
  std::string_view name;
  std::vector<std::string_view> before;  // commands run after the start, before the one under test
  std::string_view command;
  agent::AgentStateKind state;
  std::vector<std::string> events;
  std::vector<std::string> indicators;
};

// Within a row recording-state comes before agent-state and the tooltip before the menu. Stop
// gives the same result from a paused capture as from a running one, and cancel leaves the same
// state and indicators as stop.
const ControlCase kControlCases[] = {
    {"pause", {}, "pause_recording", agent::AgentStateKind::Paused,
     {R"(recording-state:"paused")", R"(agent-state:"paused")"}, {"tooltip:ORLIX \u2014 Paused", "menu:paused"}},
    {"resume", {"pause_recording"}, "resume_recording", agent::AgentStateKind::Listening,
     {R"(recording-state:"recording")", R"(agent-state:"listening")"},
     {"tooltip:ORLIX \u2014 Recording", "menu:recording"}},
    {"stop", {}, "stop_recording", agent::AgentStateKind::Idle, {R"(recording-state:"idle")", R"(agent-state:"idle")"},
     {"tooltip:ORLIX", "menu:idle"}},
    {"stop_while_paused", {"pause_recording"}, "stop_recording", agent::AgentStateKind::Idle,
     {R"(recording-state:"idle")", R"(agent-state:"idle")"}, {"tooltip:ORLIX", "menu:idle"}},
    {"cancel", {}, "cancel_recording", agent::AgentStateKind::Idle,
     {R"(recording-state:"idle")", R"(agent-state:"idle")"}, {"tooltip:ORLIX", "menu:idle"}},
};

// Uses WithParamInterface and not TestWithParam, because the fixture already derives from Test and
// a second Test base would make the class ambiguous.
class CaptureControlTable : public CaptureControlsTest, public ::testing::WithParamInterface<ControlCase> {};

// Runs a row's preparing commands, then its command, and compares state, events and indicators.
// The audio service and the owner context have to agree with the agent state: both are live unless
// the row ends in Idle.
TEST_P(CaptureControlTable, SetsTheStateThenTheIndicatorsInOrder) {
  const auto& c = GetParam();
  start();
  for (auto before : c.before) ASSERT_TRUE(call(before).starts_with("ok:")) << before;
  // Clears a second time, since the preparing commands emit too: without this the resume row would
  // also see the events and indicators of its pause.
  app().events.clear();
  app().fakes.indicators.clear();
  const auto reply = app().respond(c.command, "{}");
  ASSERT_TRUE(reply.ok) << reply.body;
  EXPECT_EQ(agent_kind(), c.state);
  EXPECT_EQ(state_events(), c.events);
  EXPECT_EQ(app().fakes.indicators.calls(), c.indicators);
  const bool ended = c.state == agent::AgentStateKind::Idle;
  EXPECT_EQ(audio().capture_active(), !ended);
  EXPECT_EQ(state().capture().capture_owner_context().has_value(), !ended);
  EXPECT_FALSE(audio().operation_in_progress()) << "the claim is released";
  // Stop is left out because its body is an object with the file and the duration; the other
  // commands answer null.
  if (c.command != "stop_recording") {
    EXPECT_EQ(reply.body, "null");
  }
}

// The row's name becomes the test's name, so it must be unique and made of letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Capture, CaptureControlTable, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureControlsTest, StopHandsBackTheWavWithoutANoteAndKeepsItsSidecar) {
  start();
  // 8000 samples are expected back as 500 ms, which means 16000 samples per second: 8000 / 16000 =
  // 0.5 s.
  audio().set_stop_samples(std::vector<std::int16_t>(8000, 300));
  // Puts a live session in place so that the stop has something to take and drop; the counts of
  // takes and drops below depend on it.
  live_->start_session(std::string("never asked for"));
  const auto reply = app().respond("stop_recording", "{}");
  ASSERT_TRUE(reply.ok) << reply.body;
  auto value = json::parse_value(reply.body);
  ASSERT_TRUE(value);
  // Pins the reply to exactly two fields, filePath and durationMs, so a note id slipping in would
  // fail here.
  EXPECT_EQ(value->size(), 2u) << reply.body;
  EXPECT_EQ((*value)["durationMs"], 500);
  const std::string wav = (*value)["filePath"];
  EXPECT_TRUE(std::filesystem::exists(wav));
  EXPECT_TRUE(std::filesystem::exists(wav + ".recovery.json")) << "the next start recovers it as a pending note";
  EXPECT_EQ(count("notes"), "0");
  EXPECT_EQ(count("recordings"), "0");
  EXPECT_EQ(live_->takes(), 1);
  EXPECT_EQ(live_->dropped(), 1) << "the live session is aborted, its final text never awaited";
  EXPECT_TRUE(logs_.has_starting_with("Aborted live session on stop_recording"));
  EXPECT_TRUE(logs_.has_starting_with("Recording stopped: "));
}

// Both commands run in one app, which also shows that a new capture can start after a stop.
TEST_F(CaptureControlsTest, StopAndCancelMoveTheCaptureGeneration) {
  for (auto command : {"stop_recording", "cancel_recording"}) {
    SCOPED_TRACE(command);
    start();
    // Read after the start, so that a change made by the start itself isn't counted as the stop's
    // or the cancel's.
    const auto before = state().capture().capture_generation();
    ASSERT_TRUE(call(command).starts_with("ok:"));
    EXPECT_EQ(state().capture().capture_generation(), before + 1);
  }
  // One cancel for two commands: the stop doesn't go through the audio service's cancel.
  EXPECT_EQ(audio().cancels(), 1);
}

TEST_F(CaptureControlsTest, RefusalsWithNothingRecording) {
  // A stale owner context left by an earlier capture goes with the refusal of stop and cancel.
  auto& capture = state().capture();
  // The two wordings differ by origin: pause is refused with a plain message, while resume carries
  // the "Audio error: " prefix of an error coming from the audio service.
  const struct {
    std::string_view command;
    std::string reply;
  } cases[] = {
      {"pause_recording", "err:No active recording to pause"},
      {"resume_recording", "err:Audio error: No active recording"},
      {"stop_recording", "err:No active recording"},
      {"cancel_recording", "err:No active recording"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Bound anew in each round, because stop clears it and cancel would then have nothing stale to
    // clear. The audio service is also created before the call; without one the answer would be
    // "Audio not available".
    capture.bind_capture_owner_context(capture.current_capture_owner_context());
    (void)audio();
    app().events.clear();
    EXPECT_EQ(call(c.command), c.reply);
    EXPECT_TRUE(app().events.events().empty());
    const bool clears = c.command == "stop_recording" || c.command == "cancel_recording";
    EXPECT_EQ(capture.capture_owner_context().has_value(), !clears);
  }
  EXPECT_EQ(agent_kind(), agent::AgentStateKind::Idle);
}

TEST_F(CaptureControlsTest, WithoutAnAudioServiceEveryControlSaysSo) {
  no_audio_backend_ = true;
  for (auto command : {"pause_recording", "resume_recording", "stop_recording", "cancel_recording"}) {
    EXPECT_EQ(call(command), "err:Audio not available") << command;
  }
}

// One injected error makes both pause and resume fail. State, events and indicators are checked
// after both, so neither command may publish anything before the audio service has agreed.
TEST_F(CaptureControlsTest, TheAudioThreadsErrorsAreRepliedAndChangeNothing) {
  start();
  audio().set_pause_error(error::Error::audio("Audio thread crashed"));
  EXPECT_EQ(call("pause_recording"), "err:Audio error: Audio thread crashed");
  EXPECT_EQ(call("resume_recording"), "err:Audio error: Audio thread crashed");
  EXPECT_EQ(agent_kind(), agent::AgentStateKind::Listening);
  EXPECT_TRUE(app().events.events().empty());
  EXPECT_TRUE(app().fakes.indicators.calls().empty());
}

// Unlike a failed cancel, a failed stop drops the owner context even though the agent state stays
// Listening. The claim must be released as well, or later stops would be refused as already in
// progress.
TEST_F(CaptureControlsTest, AFailedStopClearsTheOwnerButKeepsTheState) {
  start();
  audio().set_stop_error(error::Error::audio("Audio thread not running"));
  EXPECT_EQ(call("stop_recording"), "err:Audio error: Audio thread not running");
  EXPECT_FALSE(state().capture().capture_owner_context());
  EXPECT_EQ(agent_kind(), agent::AgentStateKind::Listening);
  EXPECT_TRUE(app().events.events().empty());
  EXPECT_FALSE(audio().operation_in_progress());
}

TEST_F(CaptureControlsTest, AFailedCancelClearsTheOwnerOnlyWhenNothingRecords) {
  start();
  audio().set_cancel_error(error::Error::audio("device lost"));
  EXPECT_EQ(call("cancel_recording"), "err:Audio error: device lost");
  EXPECT_TRUE(state().capture().capture_owner_context()) << "the capture still records";
  EXPECT_FALSE(audio().operation_in_progress());
  // The same error, but now the capture is over when it is returned. That difference alone decides
  // whether the owner context goes; the message and the agent state are the same as before.
  audio().set_cancel_error(error::Error::audio("device lost"), /*ends_capture=*/true);
  EXPECT_EQ(call("cancel_recording"), "err:Audio error: device lost");
  EXPECT_FALSE(state().capture().capture_owner_context());
  EXPECT_EQ(agent_kind(), agent::AgentStateKind::Listening) << "a failed command leaves the state";
}

TEST_F(CaptureControlsTest, OfTwoConcurrentStopsTheSecondMeetsTheClaim) {
  start();
  // Set before the thread starts, so that the first stop can't finish before the other two
  // commands are tried. The loop below then waits until the claim is really taken.
  audio().hold_stop(true);
  auto first = std::async(std::launch::async, [this] { return call("stop_recording"); });
  while (!audio().operation_in_progress()) std::this_thread::yield();
  // EXPECT and not ASSERT while the stop is held: an early return would destroy the future, whose
  // destructor waits for a thread that is still blocked.
  EXPECT_EQ(call("stop_recording"), "err:Audio error: Recording stop already in progress");
  EXPECT_EQ(call("cancel_recording"), "err:Audio error: Recording cancel already in progress");
  audio().hold_stop(false);
  EXPECT_TRUE(first.get().starts_with("ok:{\"filePath\":"));
  // The claim is gone and so is the capture, so the refusal changes from "already in progress" to
  // "No active recording".
  EXPECT_EQ(call("stop_recording"), "err:No active recording");
}

TEST_F(CaptureControlsTest, CancellingProcessingDuringACaptureLeavesTheCapture) {
  start();
  // Both generations are read before the cancel because both must move by one, although the
  // capture itself goes on recording.
  const auto processing = state().capture().processing_generation()->load();
  const auto capture_generation = state().capture().capture_generation();
  EXPECT_EQ(call("cancel_processing"), "ok:null");
  EXPECT_EQ(agent_kind(), agent::AgentStateKind::Listening);
  EXPECT_TRUE(state_events().empty());
  EXPECT_TRUE(app().fakes.indicators.calls().empty());
  ASSERT_EQ(app().events.events().size(), 1u);
  EXPECT_EQ(app().events.events()[0].name, "processing-cancelled");
  EXPECT_TRUE(app().events.events()[0].payload.is_null());
  EXPECT_EQ(state().capture().processing_generation()->load(), processing + 1);
  EXPECT_EQ(state().capture().capture_generation(), capture_generation + 1);
  EXPECT_TRUE(audio().capture_active());
  // The cloud session is aborted once and the direct one taken once, even while a capture is
  // running.
  EXPECT_EQ(app().cloud_live->abort_calls(), 1);
  EXPECT_EQ(live_->takes(), 1);
  EXPECT_TRUE(logs_.has_starting_with("Processing cancelled by user (generation=1, recording_active=true)"));
}

TEST_F(CaptureControlsTest, CancellingProcessingWhenIdleResetsAndLogsTheNewGeneration) {
  *state().agent().state().write() = agent::Transcribing{};
  EXPECT_EQ(call("cancel_processing"), "ok:null");
  // The second call finds the agent already idle and still succeeds. It also moves the generation
  // from 1 to 2, the number the log line below is matched on.
  EXPECT_EQ(call("cancel_processing"), "ok:null");
  EXPECT_EQ(agent_kind(), agent::AgentStateKind::Idle);
  ASSERT_FALSE(state_events().empty());
  // The agent state is the first state event; no recording-state comes before it, as no capture
  // was ended.
  EXPECT_EQ(state_events()[0], R"(agent-state:"idle")");
  EXPECT_EQ(app().events.events().back().name, "processing-cancelled");
  EXPECT_TRUE(logs_.has_starting_with("Processing cancelled by user (generation=2, recording_active=false)"));
}

// Blocks both aborts in the fakes and moves the manual clock until the command gives up on them by
// itself.
TEST_F(CaptureControlsTest, BothAbortsGiveUpAfterTwoSecondsOfClockTime) {
  live_->hold_takes(true);
  app().cloud_live->hold_aborts(true);
  auto reply = std::async(std::launch::async, [this] { return call("cancel_processing"); });
  auto waited = std::chrono::milliseconds(0);
  // Each round waits up to 2 ms of real time and adds 100 ms of clock time, so the two limits need
  // at least 40 rounds: 40 x 100 ms = 4 s. Aborts waited for side by side would end near 2 s and
  // fail the check below.
  while (reply.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
    app().steady.advance(std::chrono::milliseconds(100));
    waited += std::chrono::milliseconds(100);
  }
  EXPECT_EQ(reply.get(), "ok:null");
  EXPECT_GE(waited, std::chrono::seconds(4)) << "two waits of 2 s each";
  EXPECT_TRUE(logs_.has_starting_with("Direct live session abort did not finish within 2s"));
  EXPECT_TRUE(logs_.has_starting_with("Cloud live session abort did not finish within 2s"));
  EXPECT_EQ(app().events.events().back().name, "processing-cancelled");
  // Lets the held calls return before the fixture is torn down.
  live_->hold_takes(false);
  app().cloud_live->hold_aborts(false);
}

TEST_F(CaptureControlsTest, EachRefusalIsAKindTheCallerCanActOn) {
  using Kind = capture::CaptureFailureKind;
  using Failed = std::optional<capture::Failure>;
  // Turns results of different value types into one type. Success becomes an empty optional, so a
  // case that unexpectedly succeeds fails at ASSERT_TRUE(failure).
  const auto failure_of = [](const auto& done) { return done ? Failed() : Failed(done.error()); };
  // Toggle needs a way to stop a dictation. This one succeeds with empty text, so it can't be the
  // source of an expected refusal.
  const auto no_dictation = [] { return capture::CaptureResult<std::string>(std::string()); };
  const auto stop_and_transcribe = [](const app::AppHandle& a) {
    return capture::stop_and_transcribe_owned_with_note_signal(a, std::nullopt, nullptr);
  };
  const struct {
    std::string_view name;
    // Runs before the case first asks for the app, so it may choose the audio backend as well as
    // start a capture or plant an error.
    std::function<void()> arrange;
    std::function<Failed(const app::AppHandle&)> act;
    // The kind doesn't follow from the situation alone: with nothing recording, cancel gives
    // NotRecording, but resume and stop-and-transcribe give Audio because their refusal comes as
    // an audio error.
    Kind kind;
    std::string_view text;
  } cases[] = {
      {"no_audio_service_pause", [this] { no_audio_backend_ = true; },
       [&](const app::AppHandle& a) { return failure_of(capture::pause_capture(a)); }, Kind::NoAudio,
       "Audio not available"},
      {"no_audio_service_toggle", [this] { no_audio_backend_ = true; },
       [&](const app::AppHandle& a) { return failure_of(capture::toggle_recording(a, no_dictation)); },
       Kind::NoAudio, "Audio not available. No microphone detected."},
      {"nothing_records_pause", [this] { (void)audio(); },
       [&](const app::AppHandle& a) { return failure_of(capture::pause_capture(a)); }, Kind::NotRecording,
       "No active recording to pause"},
      {"nothing_records_cancel", [this] { (void)audio(); },
       [&](const app::AppHandle& a) { return failure_of(capture::cancel_capture(a)); }, Kind::NotRecording,
       "No active recording"},
      {"audio_thread_refuses_resume", [this] { (void)audio(); },
       [&](const app::AppHandle& a) { return failure_of(capture::resume_capture(a)); }, Kind::Audio,
       "Audio error: No active recording"},
      {"audio_thread_fails_stop",
       [this] {
         start();
         audio().set_stop_error(error::Error::audio("disk gone"));
       },
       [&](const app::AppHandle& a) { return failure_of(capture::stop_capture_without_note(a)); }, Kind::Audio,
       "Audio error: disk gone"},
      {"nothing_records_stop_and_transcribe", [this] { (void)audio(); },
       [&](const app::AppHandle& a) { return failure_of(stop_and_transcribe(a)); }, Kind::Audio,
       "Audio error: No active recording"},
      {"audio_thread_fails_stop_and_transcribe",
       [this] {
         start();
         audio().set_stop_error(error::Error::audio("disk gone"));
       },
       [&](const app::AppHandle& a) { return failure_of(stop_and_transcribe(a)); }, Kind::Audio,
       "Audio error: disk gone"},
      {"unknown_note_append", [this] { start(); },
       [&](const app::AppHandle& a) { return failure_of(capture::append_capture_to_note(a, 99)); }, Kind::NotFound,
       "Note not found"},
      {"capture_running_start", [this] { start(); },
       [&](const app::AppHandle& a) { return failure_of(capture::start_capture(a, {})); }, Kind::Busy,
       "Audio capture is active or finalizing"},
      {"last_capture_being_saved_toggle", [this] { audio().set_finalizing(true); },
       [&](const app::AppHandle& a) { return failure_of(capture::toggle_recording(a, no_dictation)); }, Kind::Busy,
       "Recording is still being saved. Try again in a moment."},
      {"unknown_note_type", [] {},
       [&](const app::AppHandle&) { return failure_of(capture::capture_note_type_from_hint("Meeting")); },
       Kind::InvalidInput, "Invalid capture note type"},
      {"unknown_recording_waveform", [] {},
       [&](const app::AppHandle& a) { return failure_of(capture::recording_waveform(*a.state, 99, 72)); },
       Kind::NotFound, "Recording not found"},
      {"unknown_note_segments", [] {},
       [&](const app::AppHandle& a) {
         // Kept in a local so that the connection stays acquired for the whole query.
         auto conn = a.state->db()->acquire();
         return failure_of(capture::note_segments(**conn, a.state->auth_store()->local_owner_key(), 99));
       },
       Kind::NotFound, "Note not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's app before arrange runs; otherwise a changed audio option would be
    // ignored and a capture or planted error would leak into the next case. The fakes held by the
    // fixture itself are shared by all cases.
    app_.reset();
    no_audio_backend_ = false;
    c.arrange();
    const Failed failure = c.act(app().handle);
    // Ends the whole test, not just this round, because the lines below dereference the failure.
    // The trace names the case that stopped it.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), c.kind);
    EXPECT_EQ(failure->text(), c.text);
  }
}

// --- toggle ---

TEST_F(CaptureControlsTest, ToggleStartsAVoiceNoteWhenNothingRecords) {
  (void)audio();
  EXPECT_EQ(call("toggle_recording"), R"(ok:{"action":"started"})");
  // Checks what the audio service was asked for, not just the reply: one start, microphone only,
  // with the note context set to Voice.
  ASSERT_EQ(audio().starts().size(), 1u);
  EXPECT_EQ(audio().starts()[0].mode, contracts::CaptureMode::MicOnly);
  EXPECT_EQ(state().capture().capture_note_context()->note_type, db::NoteType::Voice);
  EXPECT_EQ(call("toggle_recording").substr(0, 3), "ok:") << "the second toggle stops";
}

TEST_F(CaptureControlsTest, ToggleWithoutAnAudioServiceDoesNotCreateOne) {
  own_audio_.emplace();
  // The factory fails while the app is built and works again afterwards. A toggle that tried to
  // create the service would therefore succeed and raise the request count to 2.
  own_audio_->set_failing(true);
  (void)app();
  own_audio_->set_failing(false);
  state().audio_input().defer_init({});
  EXPECT_EQ(call("toggle_recording"), "err:Audio not available. No microphone detected.");
  EXPECT_EQ(own_audio_->requested().size(), 1u) << "only the failed creation at start";
  EXPECT_EQ(call("start_recording"), R"(ok:"Recording started")") << "unlike the start, which creates it";
}

TEST_F(CaptureControlsTest, ToggleWhileTheLastCaptureIsSavedRefuses) {
  audio().set_finalizing(true);
  EXPECT_EQ(call("toggle_recording"), "err:Recording is still being saved. Try again in a moment.");
  // The refusal comes before the audio service is asked to start anything.
  EXPECT_TRUE(audio().starts().empty());
}

TEST_F(CaptureControlsTest, ToggleDuringADictationStopsTheDictation) {
  start();
  // Marks the running capture as an active dictation without starting a real one, which is enough
  // to steer the toggle and makes the dictation's own stop fail.
  state().capture().start_recording_session_with_phase(app::RecordingMode::Dictation, app::RecordingPhase::Active,
                                                       std::nullopt);
  EXPECT_EQ(call("toggle_recording"), "err:No canonical lifecycle for active dictation")
      << "the command reaches the dictation's own stop, which needs the dictation's operation";
  int stops = 0;
  auto reply = capture::toggle_recording(app().handle, [&]() -> capture::CaptureResult<std::string> {
    ++stops;
    return std::string("dictated words");
  });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->text, R"({"action":"stopped","note_id":0,"transcription":"dictated words"})");
  // A failure from the dictation's stop comes back unchanged in kind and text. This callback
  // doesn't count, so stops remains 1.
  reply = capture::toggle_recording(app().handle, [] {
    return capture::CaptureResult<std::string>(
        capture::Failure(capture::CaptureFailureKind::Dictation, "Dictation is already stopping"));
  });
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), capture::Failure(capture::CaptureFailureKind::Dictation, "Dictation is already stopping"));
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(audio().capture_active()) << "the meeting road is not taken";
}

TEST_F(CaptureControlsTest, ToggleAnswersWithTheNoteWhenTheStopIsQuick) {
  start();
  const auto reply = app().respond("toggle_recording", "{}");
  ASSERT_TRUE(reply.ok) << reply.body;
  auto value = json::parse_value(reply.body);
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["action"], "stopped");
  // A real note id tells this reply from the early one, which carries note_id 0 and an empty
  // transcription.
  EXPECT_GT((*value)["note_id"].get<std::int64_t>(), 0);
  EXPECT_EQ((*value)["transcription"], "Hello world.");
  EXPECT_EQ(count("notes"), "1");
}

TEST_F(CaptureControlsTest, ToggleAnswersAfterFourSecondsWhileTheTranscriptionGoesOn) {
  start();
  std::promise<void> release;
  // Shared because the hook is stored as a copyable callable, and a plain future can't be copied.
  auto released = release.get_future().share();
  whisper_->set_on_recognize([released] { released.wait(); });
  auto reply = std::async(std::launch::async, [this] { return call("toggle_recording"); });
  auto waited = std::chrono::milliseconds(0);
  // Recognition stays blocked, so just the clock can end the wait: at 100 ms a round, 4 s takes at
  // least 40 rounds.
  while (reply.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
    app().steady.advance(std::chrono::milliseconds(100));
    waited += std::chrono::milliseconds(100);
  }
  EXPECT_EQ(reply.get(), R"(ok:{"action":"stopped","note_id":0,"transcription":""})");
  EXPECT_GE(waited, std::chrono::seconds(4));
  EXPECT_TRUE(logs_.has_starting_with("toggle_recording: stop transcription >4s; returning early so UI can restart"));
  // Released after the reply has been checked; any earlier and the toggle could answer with the
  // finished note. The event below then proves that the early reply didn't cancel the
  // transcription.
  release.set_value();
  EXPECT_TRUE(app().events.wait_for("processing-complete")) << "the pipeline finishes on its own";
}

// A stop that fails quickly is reported as an error with its full text, not covered by the early
// "stopped" reply.
TEST_F(CaptureControlsTest, ToggleRepliesAFailingStopsMessage) {
  start();
  audio().set_stop_error(error::Error::audio("disk gone"));
  EXPECT_EQ(call("toggle_recording"), "err:Audio error: disk gone");
}

}  // namespace
}  // namespace orlix::testing
