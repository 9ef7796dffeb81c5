// A dictation's stop through the dispatcher, on the fake audio service, the scripted direct live slot, the
// shared fake backend and the fake desktop input: the failure rows with their lifecycle phase, event, audio and
// reply, the duration boundaries, the delivery's cases, and the commands that toggle a dictation. Time moves
// only when a test says so: plain delays pass at once, bounded waits wait for their work or the test.
#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dictation/dictation_app_test.h"
#include "dictation/dictation_delivery.h"
#include "dictation/dictation_start.h"
#include "dictation/dictation_stop.h"
#include "dictation/dictation_stop_rules.h"
#include "dictation/dictation_toggle.h"
#include "dictation/stop_test_clock.h"
#include "orlix/net/testing/test_gate.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;
using app::RecordingMode;
using app::RecordingPhase;
using platform::ClipboardFormat;
using platform::SavedClipboard;

const platform::FocusedWindow kEditor{
    .app_name = "gedit", .app_id = "org.gnome.gedit", .title = "notes.txt", .window = 7};
const platform::FocusedWindow kOwnWindow{
    .app_name = "Orlix", .app_id = "com.orlix.desktop", .title = "Orlix", .window = 9};

class DictationStopTest : public DictationAppTest {
 public:
  DictationStopTest() { with_live_transcription_ = true; }
  ~DictationStopTest() override {
    steady_.close();
    app_.reset();
  }
  void customize(app::AppStateDeps& deps) override { deps.steady_clock = &steady_; }

  // The microphone has delivered audio, so that a start does not wait for it; its stop gives `seconds`.
  void speak(double seconds = 1.0) {
    audio().send_chunk(audio::CaptureChunk{.samples = std::vector<std::int16_t>(160, 500)});
    audio().send_input_samples(std::vector<std::int16_t>(160, 500));
    audio().set_stop_samples(std::vector<std::int16_t>(static_cast<std::size_t>(16000 * seconds), 700));
  }
  // A running dictation whose direct live session will answer `final_text`, with `seconds` of audio.
  void start(Result<std::string> final_text = std::string("hello there"), double seconds = 1.0) {
    speak(seconds);
    ASSERT_EQ(call("start_dictation"), "ok:null");
    live_->start_session(std::move(final_text));
  }
  std::string stop(std::string_view args = "{}") { return call("stop_dictation_and_paste", args); }
  std::future<std::string> stop_async(std::string args = "{}") {
    return std::async(std::launch::async, [this, args] { return stop(args); });
  }
  // The reply of `command`, or "no answer" when none came within 30 s (a starved pool), without waiting more.
  std::string call_within(std::string_view command, std::string_view args = "{}") {
    auto answered = std::make_shared<std::promise<commands::Response>>();
    auto reply = answered->get_future();
    app().core.dispatcher()->dispatch_or_answer(commands::Invocation{
        std::string(command), *json::parse_value(args),
        commands::Responder([answered](commands::Response r) { answered->set_value(std::move(r)); }), {}, "main"});
    if (reply.wait_for(30s) != std::future_status::ready) return "no answer";
    return describe(reply.get());
  }
  // Sends `command` through the dispatcher at once; its reply comes in the future and, after the command's
  // name, in answer_order(). A `watched` command's reply also settles first_event().
  std::future<std::string> send(std::string command, std::string args = "{}", bool watched = false) {
    auto answered = std::make_shared<std::promise<std::string>>();
    auto reply = answered->get_future();
    app().core.dispatcher()->dispatch_or_answer(commands::Invocation{
        command, *json::parse_value(args),
        commands::Responder([this, answered, watched, command](commands::Response r) {
          if (watched) settle_first("answered " + describe(r));
          {
            std::lock_guard lock(order_mu_);
            answer_order_.push_back(command + " " + describe(r));
          }
          answered->set_value(describe(r));
        }),
        {}, "main"});
    return reply;
  }
  std::vector<std::string> answer_order() const {
    std::lock_guard lock(order_mu_);
    return answer_order_;
  }
  // From now on, the first of: a bounded wait begins on the steady clock ("waits"), or a watched command
  // answers ("answered <reply>").
  void watch_first_event() {
    first_ = std::make_shared<FirstEvent>();
    steady_.on_bounded_wait([this] { settle_first("waits"); });
  }
  // What came first since watch_first_event(); "nothing within 10 s" when neither came (the command is stuck
  // where the test holds it).
  std::string first_event() {
    auto first = first_->promise.get_future();
    const bool came = first.wait_for(10s) == std::future_status::ready;
    steady_.on_bounded_wait(nullptr);
    return came ? first.get() : "nothing within 10 s";
  }
  std::string lifecycle_phase() {
    const auto snapshot = json::parse_value(call("get_dictation_lifecycle").substr(3));
    return snapshot && snapshot->is_object() ? (*snapshot)["phase"].get<std::string>() : "none";
  }
  std::string phase() {
    const auto lifecycle = state().capture().current_dictation_lifecycle();
    return lifecycle ? std::string(json::enum_name(lifecycle->phase)) : "none";
  }
  // The stop's own events: "dictation-*" but the lifecycle, "note-created", "transcription-pending".
  std::vector<std::string> stop_events() {
    std::vector<std::string> out;
    for (const auto& e : app().events.events()) {
      const bool dictation = e.name.starts_with("dictation-") && e.name != "dictation-lifecycle" &&
                             e.name != "dictation-started";
      if (dictation || e.name == "note-created" || e.name == "transcription-pending") out.push_back(e.name);
    }
    return out;
  }
  std::vector<std::string> phases() {
    std::vector<std::string> out;
    for (const auto& e : app().events.events()) {
      if (e.name == "dictation-lifecycle") out.push_back(e.payload["phase"].get<std::string>());
    }
    return out;
  }
  std::string pending_notes() {
    return text("SELECT COUNT(*) FROM notes WHERE json_extract(metadata, '$.pendingTranscription') = 1");
  }
  // Cleans up what a row left, so that the next row starts with nothing recording.
  void reset() {
    if (audio().capture_active()) {
      if (auto claim = audio().begin_recording_operation("cancel")) (void)audio().cancel_claimed();
    }
    state().capture().end_recording_session();
    state().capture().clear_capture_owner_context();
    app().events.clear();
  }

  time::testing::StopTestClock steady_;
  std::unique_ptr<contracts::RecordingOperationClaim> held_claim_;  // a stop or cancel of someone else

 private:
  struct FirstEvent {
    std::promise<std::string> promise;
    std::once_flag once;
  };
  void settle_first(std::string what) {
    const auto first = first_;
    if (first) std::call_once(first->once, [&] { first->promise.set_value(std::move(what)); });
  }
  std::shared_ptr<FirstEvent> first_;
  mutable std::mutex order_mu_;
  std::vector<std::string> answer_order_;
};

TEST_F(DictationStopTest, EachFailureRowEndsWithItsPhaseEventAudioAndReply) {
  enum class Audio { Untouched, Discarded, Removed, NotQueued, Queued };
  const struct {
    const char* name;
    std::function<void(DictationStopTest&)> arrange;
    const char* reply;
    const char* phase;  // of the dictation's operation afterwards
    std::vector<std::string> events;
    Audio audio;
  } cases[] = {
      {"no_operation", [](DictationStopTest&) {}, "err:No canonical lifecycle for active dictation", "none", {},
       Audio::Untouched},
      {"a_meeting_records",
       [](DictationStopTest& t) {
         ASSERT_EQ(t.call("start_recording"), R"(ok:"Recording started")");
         (void)t.state().capture().begin_dictation_operation(t.state().capture().dictation_generation(), "x", 0);
       },
       "err:Current recording is Meeting mode, not dictation", "preparing_audio", {}, Audio::Untouched},
      {"second_stop",
       [](DictationStopTest& t) {
         t.start();
         t.state().capture().set_recording_phase(RecordingPhase::Stopping);
       },
       "err:Dictation is already stopping", "capturing", {}, Audio::Untouched},
      {"shorter_than_300ms", [](DictationStopTest& t) { t.start(); t.steady_.advance(299ms); },
       "err:Recording too short. Hold the key longer to dictate.", "cancelled", {"dictation-cancelled"},
       Audio::Discarded},
      {"stop_claimed_elsewhere",
       [](DictationStopTest& t) {
         t.start();
         t.held_claim_ = std::move(*t.audio().begin_recording_operation("stop"));
         t.steady_.advance(1s);
       },
       "err:Failed to reserve recording stop: Audio error: Recording stop already in progress", "retryable_failure",
       {"dictation-processing", "dictation-failed"}, Audio::Untouched},
      {"audio_thread_fails_the_stop",
       [](DictationStopTest& t) {
         t.start();
         t.audio().set_stop_error(error::Error::audio("disk full"));
         t.steady_.advance(1s);
       },
       "err:Failed to stop recording: Audio error: disk full", "retryable_failure",
       {"dictation-processing", "dictation-failed"}, Audio::NotQueued},
      {"recording_without_samples",
       [](DictationStopTest& t) {
         t.start();
         t.audio().set_stop_samples({});
         t.steady_.advance(1s);
       },
       "err:No speech detected. Try speaking closer to the microphone.", "retryable_failure",
       {"dictation-processing", "dictation-failed"}, Audio::Removed},
      {"transcript_with_no_speech",
       [](DictationStopTest& t) { t.start(std::string(""), 1.5); t.steady_.advance(1500ms); },
       "err:No speech detected. Try speaking closer to the microphone.", "fatal_failure",
       {"dictation-processing", "dictation-failed"}, Audio::NotQueued},
      {"transcription_failed",
       [](DictationStopTest& t) { t.start(error::Error::audio("socket closed")); t.steady_.advance(1s); },
       "err:No transcription service available", "retryable_failure",
       {"dictation-processing", "transcription-pending", "dictation-failed"}, Audio::Queued},
      {"clipboard_copy_failed",
       [](DictationStopTest& t) {
         t.start();
         t.app().fakes.desktop_input.set_write_failure("selection refused");
         t.steady_.advance(1s);
       },
       "err:Failed to copy to clipboard: selection refused", "retryable_failure",
       {"dictation-processing", "note-created", "dictation-failed"}, Audio::NotQueued},
      {"note_not_stored",
       [](DictationStopTest& t) {
         t.start();
         t.exec("CREATE TRIGGER refuse_notes BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'refused'); END;");
         t.steady_.advance(1s);
       },
       R"(ok:{"text":"hello there","durationMs":1000,"autoStopped":false,"pastedTo":null})", "completed",
       {"dictation-processing", "dictation-complete"}, Audio::NotQueued},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    const int cancels = audio().cancels();
    app().events.clear();
    EXPECT_EQ(stop(), c.reply);
    held_claim_.reset();
    EXPECT_EQ(phase(), c.phase);
    EXPECT_EQ(stop_events(), c.events);
    const auto wavs = [&] {
      std::size_t n = 0;
      if (std::filesystem::exists(state().recordings_dir())) {
        for (const auto& f : std::filesystem::directory_iterator(state().recordings_dir())) {
          n += f.path().extension() == ".wav";
        }
      }
      return n;
    };
    switch (c.audio) {
      case Audio::Untouched:
        EXPECT_EQ(audio().cancels(), cancels);
        break;
      case Audio::Discarded:
        EXPECT_EQ(audio().cancels(), cancels + 1);
        EXPECT_TRUE(logged("Aborted cloud-live dictation session (short_recording_cancel)"));
        break;
      case Audio::Removed:
        EXPECT_EQ(wavs(), 0u);
        EXPECT_EQ(pending_notes(), "0");
        break;
      case Audio::NotQueued:
        EXPECT_EQ(pending_notes(), "0");
        break;
      case Audio::Queued:
        EXPECT_EQ(pending_notes(), "1");
        EXPECT_EQ(text("SELECT metadata FROM notes"), R"({"pendingTranscription":true,"source":"dictation"})");
        break;
    }
    if (c.phase != std::string("none") && c.phase != std::string("preparing_audio") &&
        c.phase != std::string("capturing")) {
      EXPECT_FALSE(state().capture().recording_session()) << "the session is ended";
      EXPECT_FALSE(audio().operation_in_progress()) << "the claim is released";
    }
    exec("DROP TRIGGER IF EXISTS refuse_notes; DELETE FROM note_recordings; DELETE FROM notes;");
    app().fakes.desktop_input.set_write_failure(std::nullopt);
    audio().set_stop_error(std::nullopt);
    reset();
  }
}

// No display to paste into and a clipboard that refuses the text: the words are still kept, in the history
// and as a note, and only then does the stop fail with the delivery's message.
TEST_F(DictationStopTest, AFailedDeliveryStillKeepsTheDictatedText) {
  app().permissions.set_input_events(false);  // the paste is refused: the text goes to the clipboard
  app().fakes.desktop_input.set_focused_window(kEditor);
  app().fakes.desktop_input.set_write_failure("cannot open the X display");
  start();
  steady_.advance(1s);
  EXPECT_EQ(stop(), "err:Failed to copy to clipboard: cannot open the X display");
  EXPECT_EQ(text("SELECT formatted_text || '|' || raw_text FROM dictations"), "hello there|hello there");
  EXPECT_EQ(text("SELECT note_type || '|' || json_extract(metadata, '$.dictation.formattedText') FROM notes"),
            "keyboard|hello there");
  EXPECT_EQ(text("SELECT text FROM transcriptions"), "hello there");
  EXPECT_EQ(stop_events(), (std::vector<std::string>{"dictation-processing", "note-created", "dictation-failed"}));
  EXPECT_EQ(phase(), "retryable_failure");
  EXPECT_EQ(pending_notes(), "0") << "the words are kept, so no audio waits for a retry";
  EXPECT_FALSE(state().capture().recording_session());
  EXPECT_FALSE(audio().capture_active());
}

TEST_F(DictationStopTest, AStartThatDoesNotFinishWithinThreeSecondsFailsTheStop) {
  auto& capture = state().capture();
  const auto generation = capture.advance_dictation_generation();
  capture.start_recording_session_with_phase(RecordingMode::Dictation, RecordingPhase::Starting, std::nullopt);
  (void)capture.begin_dictation_operation(generation, "local:default", 0);
  auto stopped = stop_async();
  steady_.wait_for_sleepers(1);
  steady_.advance(dictation::kDictationStartupWait);
  EXPECT_EQ(stopped.get(), "err:Dictation startup timed out");
  EXPECT_EQ(phase(), "retryable_failure");
  EXPECT_FALSE(capture.recording_session()) << "its session ends, so that its start throws its capture away";
}

TEST_F(DictationStopTest, AStopDuringTheStartWaitsForItAndThenRunsTheWholeRoad) {
  auto& capture = state().capture();
  speak();
  ASSERT_TRUE(audio().start("local:default", "dictation", contracts::CaptureMode::MicOnly));
  const auto generation = capture.advance_dictation_generation();
  capture.start_recording_session_with_phase(RecordingMode::Dictation, RecordingPhase::Starting, std::nullopt);
  (void)capture.begin_dictation_operation(generation, "local:default", 0);
  live_->start_session(std::string("hello there"));
  auto stopped = stop_async(R"({"paste":false})");
  steady_.wait_for_sleepers(1);
  steady_.advance(1s);
  ASSERT_TRUE(capture.activate_dictation_session(generation));
  EXPECT_EQ(stopped.get(), R"(ok:{"text":"hello there","durationMs":1000,"autoStopped":false,"pastedTo":null})");

  // Another dictation began while the stop waited for this one.
  const auto waited = capture.advance_dictation_generation();
  capture.start_recording_session_with_phase(RecordingMode::Dictation, RecordingPhase::Starting, std::nullopt);
  (void)capture.begin_dictation_operation(waited, "local:default", 0);
  app().events.clear();
  auto changed = stop_async();
  steady_.wait_for_sleepers(1);
  const auto newer = capture.advance_dictation_generation();
  (void)capture.begin_dictation_operation(newer, "local:default", 0);
  ASSERT_TRUE(capture.activate_dictation_session(newer));
  EXPECT_EQ(changed.get(), "err:Dictation session changed during startup wait");
  EXPECT_EQ(phases(), std::vector<std::string>{"cancelled"}) << "the operation waited for is cancelled";
}

// Two control commands sent together, as a quick tap of the hotkey, a double tap, a push-to-talk press heard
// twice or Escape right behind the hotkey send them: the first is held where it has not yet made what the
// second acts on, and the second waits for it and acts on what it made. Holding the start before it has made
// its dictation: an audio-input change that reads its setting. Holding it after, before its microphone is open:
// the audio service's start.
class ControlPairTest : public DictationStopTest {
 public:
  // Holds every start in its audio-input step until the returned release is called.
  std::function<void()> hold_the_audio_input() {
    auto read = std::make_shared<std::promise<void>>();
    auto released = std::make_shared<std::promise<void>>();
    auto change = std::make_shared<std::thread>([this, read, released] {
      (void)state().audio_input().configure_from([&]() -> Result<std::optional<std::string>> {
        read->set_value();
        released->get_future().wait();
        return std::optional<std::string>();
      });
    });
    read->get_future().wait();
    return [change, released] {
      released->set_value();
      change->join();
    };
  }
  // A start held where its session is Starting and its microphone not yet open, and `command` sent right behind
  // it, which waits for it. Both replies come in the futures; release_start() lets the start go on.
  std::pair<std::future<std::string>, std::future<std::string>> send_behind_a_held_start(
      const std::string& command, const std::string& start = "start_dictation") {
    speak();
    audio().hold_start(true);
    auto started = send(start);
    audio().wait_for_held_start();
    watch_first_event();
    auto second = send(command, "{}", /*watched=*/true);
    EXPECT_EQ(first_event(), "waits");
    return {std::move(started), std::move(second)};
  }
  void release_start() { audio().hold_start(false); }
  // The stop sent behind a held start gives up: its turn's wait runs out, then its wait for the start-up.
  void run_out_the_stops_waits() {
    watch_first_event();
    steady_.advance(dictation::kDictationTurnWait);
    EXPECT_EQ(first_event(), "waits") << "the stop waits for the start-up";
    steady_.advance(dictation::kDictationStartupWait);
  }
  // The dictation runs with its microphone open, and a stop keeps what it heard.
  void expect_one_dictation_running() {
    EXPECT_EQ(audio().starts().size(), 1u);
    EXPECT_TRUE(audio().capture_active());
    EXPECT_EQ(phase(), "capturing");
    steady_.advance(1s);
    EXPECT_EQ(stop(R"({"paste":false})"),
              R"(ok:{"text":"hello there","durationMs":1000,"autoStopped":false,"pastedTo":null})");
  }
  void expect_nothing_recording() {
    EXPECT_FALSE(state().capture().recording_session());
    EXPECT_FALSE(audio().capture_in_progress()) << "the microphone is off";
    speak();
    EXPECT_EQ(call_within("start_dictation"), "ok:null") << "the next start is accepted";
  }
};

TEST_F(ControlPairTest, AStopSentRightBehindItsStartWaitsForItAndEndsItsCapture) {
  speak();
  live_->start_session(std::string("hello there"));
  const auto release = hold_the_audio_input();
  watch_first_event();
  auto started = send("start_dictation");
  auto stopped = send("stop_dictation_and_paste", R"({"paste":false})", /*watched=*/true);
  EXPECT_EQ(first_event(), "waits");
  release();
  EXPECT_EQ(started.get(), "ok:null");
  EXPECT_EQ(stopped.get(), "err:Recording too short. Hold the key longer to dictate.");
  EXPECT_EQ(phase(), "cancelled");
  expect_nothing_recording();
}

TEST_F(ControlPairTest, OfTwoStartsSentTogetherOneRunsAndTheOtherIsRefused) {
  live_->start_session(std::string("hello there"));
  auto [first, second] = send_behind_a_held_start("start_dictation");
  release_start();
  EXPECT_EQ(first.get(), "ok:null");
  EXPECT_EQ(second.get(), "err:Audio capture is already active or finalizing");
  expect_one_dictation_running();
}

TEST_F(ControlPairTest, ACancelSentRightBehindItsStartCancelsWhatItStarted) {
  auto [started, cancelled] = send_behind_a_held_start("cancel_dictation");
  release_start();
  EXPECT_EQ(started.get(), "ok:null");
  EXPECT_EQ(cancelled.get(), "ok:null");
  EXPECT_EQ(phase(), "cancelled");
  EXPECT_EQ(audio().cancels(), 1);
  expect_nothing_recording();
}

// A start that takes longer than the cancel's wait to open its microphone: the cancel ends its dictation, and
// the start throws its capture away as soon as it has one.
TEST_F(ControlPairTest, ACancelThatGaveUpWaitingStillEndsAStartOnItsWayToTheMicrophone) {
  auto [started, cancelled] = send_behind_a_held_start("cancel_dictation");
  steady_.advance(dictation::kDictationTurnWait);
  EXPECT_EQ(cancelled.get(), "ok:null");
  release_start();
  EXPECT_EQ(started.get(), "err:Dictation session ended while starting");
  EXPECT_EQ(phase(), "cancelled");
  EXPECT_EQ(audio().starts().size(), 1u);
  expect_nothing_recording();
}

// The cancel sent while its start waits for the first audio answers once that start has let the capture go,
// and the start it was sent behind touches nothing of the dictation that follows.
TEST_F(ControlPairTest, ACancelAnswersOnlyOnceItsStartHasLetTheCaptureGo) {
  audio().send_input_samples(std::vector<std::int16_t>(160, 500));
  auto started = send("start_dictation");
  steady_.wait_for_sleepers(1);  // the start waits for its first audio
  watch_first_event();
  auto cancelled = send("cancel_dictation", "{}", /*watched=*/true);
  EXPECT_EQ(first_event(), "waits");
  steady_.advance(dictation::kFirstAudioWait);
  EXPECT_EQ(started.get(), "ok:null");
  EXPECT_EQ(cancelled.get(), "ok:null");
  EXPECT_EQ(answer_order(), (std::vector<std::string>{"start_dictation ok:null", "cancel_dictation ok:null"}));
  EXPECT_EQ(phase(), "cancelled");
  expect_nothing_recording();
  EXPECT_TRUE(audio().capture_active()) << "the next dictation keeps its microphone";
}

// A sound server that stalls the microphone's start longer than a stop waits for it: the stop gives up, the
// dictation ends with it, and its start throws the capture away once it has one. Each case in an app of its
// own, so that no wait of an earlier dictation (its time limit) is taken for the stop's.
struct StalledStartCase {
  std::string name, first, second, first_reply, second_reply;
};

class StalledStartTest : public ControlPairTest, public ::testing::WithParamInterface<StalledStartCase> {};

TEST_P(StalledStartTest, AStopThatGaveUpWaitingLeavesNothingRecording) {
  const auto& c = GetParam();
  auto [started, stopped] = send_behind_a_held_start(c.second, c.first);
  run_out_the_stops_waits();
  EXPECT_EQ(stopped.get(), c.second_reply);
  EXPECT_FALSE(state().capture().recording_session()) << "the stop ended the dictation";
  release_start();
  EXPECT_EQ(started.get(), c.first_reply);
  EXPECT_EQ(phase(), "retryable_failure");
  EXPECT_FALSE(audio().capture_in_progress()) << "the start threw its capture away";
  expect_nothing_recording();
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, StalledStartTest,
    ::testing::Values(StalledStartCase{"StartThenStop", "start_dictation", "stop_dictation_and_paste",
                                       "err:Dictation session ended while starting", "err:Dictation startup timed out"},
                      StalledStartCase{"TwoToggles", "toggle_dictation", "toggle_dictation",
                                       "err:Dictation session ended while starting", "err:Dictation startup timed out"}),
    [](const auto& info) { return info.param.name; });

// A start whose capture the audio thread would not throw away leaves it recording after its dictation ended;
// the next stop or cancel ends it (the stop keeps its audio for a retry), and the next start is accepted.
struct LeftRecordingCase {
  std::string name, command, reply, pending_notes;
};

class LeftRecordingTest : public ControlPairTest, public ::testing::WithParamInterface<LeftRecordingCase> {};

TEST_P(LeftRecordingTest, TheNextCommandEndsTheCaptureAnEndedDictationLeftRecording) {
  const auto& c = GetParam();
  auto [started, stopped] = send_behind_a_held_start("stop_dictation_and_paste");
  run_out_the_stops_waits();
  EXPECT_EQ(stopped.get(), "err:Dictation startup timed out");
  audio().set_cancel_error(error::Error::audio("device busy"));
  release_start();
  EXPECT_EQ(started.get(), "err:Dictation session ended while starting");
  ASSERT_TRUE(audio().capture_active()) << "the start could not throw its capture away";
  audio().set_cancel_error(std::nullopt);

  EXPECT_EQ(call(c.command), c.reply);
  EXPECT_EQ(pending_notes(), c.pending_notes);
  expect_nothing_recording();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LeftRecordingTest,
    ::testing::Values(LeftRecordingCase{"Cancel", "cancel_dictation", "ok:null", "0"},
                      LeftRecordingCase{"Stop", "stop_dictation_and_paste",
                                        "err:No canonical lifecycle for active dictation", "1"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ControlPairTest, TwoTogglesSentTogetherStartAndEndOneDictation) {
  speak();
  live_->start_session(std::string("hello there"));
  const auto release = hold_the_audio_input();
  watch_first_event();
  auto first = send("toggle_dictation");
  auto second = send("toggle_dictation", "{}", /*watched=*/true);
  EXPECT_EQ(first_event(), "waits");
  release();
  EXPECT_EQ(first.get(), R"(ok:{"action":"started"})");
  EXPECT_EQ(second.get(), "err:Recording too short. Hold the key longer to dictate.") << "the second one stops it";
  expect_nothing_recording();
}

TEST_F(DictationStopTest, TheDurationDecidesTheRoadAndTheAutoStoppedFlag) {
  const struct {
    const char* name;
    std::chrono::milliseconds ran;
    std::chrono::seconds wall_set_back;
    const char* reply;
  } cases[] = {
      {"just_long_enough", 300ms, 0s,
       R"(ok:{"text":"hello there","durationMs":300,"autoStopped":false,"pastedTo":null})"},
      {"one_ms_short_of_the_limit", 359999ms, 0s,
       R"(ok:{"text":"hello there","durationMs":359999,"autoStopped":false,"pastedTo":null})"},
      {"at_the_limit", 360000ms, 0s,
       R"(ok:{"text":"hello there","durationMs":360000,"autoStopped":true,"pastedTo":null})"},
      // The duration runs on the steady clock: setting the wall clock back does not make it short.
      {"wall_clock_set_back", 300ms, 10s,
       R"(ok:{"text":"hello there","durationMs":300,"autoStopped":false,"pastedTo":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    steady_.advance(c.ran);
    clock_.advance(-c.wall_set_back);
    EXPECT_EQ(stop(R"({"paste":false})"), c.reply);
    reset();
  }
}

TEST_F(DictationStopTest, SignedInTheWholeRoadFormatsPastesAndKeepsTheDictation) {
  sign_in();
  backend_.script("POST", "/api/cloud/format", {format_reply("Hello there.", "notes")});
  app().permissions.set_input_events(true);
  app().fakes.desktop_input.set_focused_window(kEditor);
  app().fakes.desktop_input.copy_from_other_app({{ClipboardFormat::Text, "kept"}});
  start();
  steady_.advance(1200ms);
  EXPECT_EQ(stop(), R"(ok:{"text":"Hello there.","durationMs":1200,"autoStopped":false,"pastedTo":"gedit"})");
  EXPECT_EQ(phases(), (std::vector<std::string>{"preparing_audio", "opening_transport", "opening_transport",
                                                "capturing", "finalizing", "finalizing", "formatting",
                                                "delivering", "completed"}));
  EXPECT_EQ(stop_events(), (std::vector<std::string>{"dictation-processing", "note-created", "dictation-complete"}));
  EXPECT_EQ(app().fakes.desktop_input.key_events(),
            (std::vector<std::string>{"down Control", "down V", "up V", "up Control"}));
  EXPECT_TRUE(app().fakes.desktop_input.activated().empty()) << "the target kept the focus";
  EXPECT_EQ(text("SELECT formatted_text || '|' || raw_text || '|' || source_app FROM dictations"),
            "Hello there.|hello there|gedit");
  EXPECT_EQ(text("SELECT note_type FROM notes"), "keyboard");
  EXPECT_EQ(text("SELECT provider FROM transcriptions"), "Gladia-Live");
  EXPECT_FALSE(state().capture().recording_session());
  EXPECT_TRUE(logged("Dictation background extraction gate evaluated (has_local_ai=false, has_cloud_auth=true, "
                     "extraction_allowed=true, should_run=true)"));
  EXPECT_TRUE(logged("Dictation pipeline complete in "));
}

TEST_F(DictationStopTest, FormattingIsSkippedOrFallsBackToTheTranscript) {
  const struct {
    const char* name;
    const char* args;
    bool offline_only;
    bool confirm_api_calls;
  } cases[] = {
      {"format_with_ai_false", R"({"formatWithAi":false,"paste":false})", false, false},
      {"offline_only", R"({"paste":false})", true, false},
      {"confirm_api_calls", R"({"paste":false})", false, true},
  };
  sign_in();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_outbound_blocked(c.offline_only, c.confirm_api_calls);
    start();
    steady_.advance(1s);
    EXPECT_EQ(stop(c.args), R"(ok:{"text":"hello there","durationMs":1000,"autoStopped":false,"pastedTo":null})");
    EXPECT_TRUE(format_requests().empty());
    set_outbound_blocked(false, false);
    reset();
  }
}

TEST_F(DictationStopTest, AFormatterOverItsBudgetGivesWayToTheTranscript) {
  install_processor();
  auto& held = model_.hold(model_format_reply("Too late."));
  start();
  steady_.advance(1s);
  auto stopped = stop_async(R"({"paste":false})");
  held.wait_reached();
  steady_.advance(dictation::adaptive_dictation_format_stage_timeout("hello there"));
  EXPECT_EQ(stopped.get(), R"(ok:{"text":"hello there","durationMs":1000,"autoStopped":false,"pastedTo":null})");
  EXPECT_TRUE(logged("Dictation formatting timed out after 8s; using raw transcript for low-latency paste."));
  held.open();
}

// The world changes while the backend formats: the request is held until the change is made.
TEST_F(DictationStopTest, AChangeDuringFormattingStopsTheRoadBeforeThePaste) {
  const struct {
    const char* name;
    std::function<void(DictationStopTest&)> change;
    const char* reply;
    std::vector<std::string> events;
    const char* pending;   // notes waiting for a retry
    const char* keyboard;  // dictation notes stored
    const char* owner;     // of the history row, "" for none
  } cases[] = {
      {"privacy_changed", [](DictationStopTest& t) { t.state().capture().privacy_generation()->fetch_add(1); },
       "err:Privacy settings changed while processing. The saved audio remains queued for a safe retry.",
       {"dictation-processing", "transcription-pending", "dictation-cancelled"}, "1", "0", ""},
      {"processing_cancelled", [](DictationStopTest& t) { t.state().capture().processing_generation()->fetch_add(1); },
       "err:Dictation cancelled", {"dictation-processing", "dictation-cancelled"}, "0", "1", ""},
      {"account_switched", [](DictationStopTest& t) { t.store().clear(); },
       "err:Capture saved to its original account. Sign back in to view it.", {"dictation-processing"}, "0", "1",
       "auth:"},
  };
  sign_in();  // the switch signs out: it is the last case
  app().permissions.set_input_events(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend_.script("POST", "/api/cloud/format", {format_reply("Hello there.", "notes")});
    backend_.hold_next("POST", "/api/cloud/format", [&] { c.change(*this); });
    start();
    steady_.advance(1s);
    EXPECT_EQ(stop(), c.reply);
    EXPECT_EQ(phase(), "cancelled");
    EXPECT_EQ(stop_events(), c.events);
    EXPECT_EQ(pending_notes(), c.pending);
    EXPECT_EQ(text("SELECT COUNT(*) FROM notes WHERE note_type = 'keyboard'"), c.keyboard);
    EXPECT_TRUE(app().fakes.desktop_input.key_events().empty()) << "nothing is pasted";
    EXPECT_EQ(text("SELECT COALESCE(MAX(substr(owner_key, 1, 5)), '') FROM dictations"), c.owner);
    exec("DELETE FROM dictations; DELETE FROM note_recordings; DELETE FROM notes;");
    reset();
  }
}

class DictationDeliveryTest : public DictationStopTest {
 public:
  dictation::DeliveryOutcome deliver(const std::optional<app::CursorContext>& target, bool paste = true) {
    const app::CaptureDeliveryFence fence(state().capture().current_capture_owner_context(), app().handle.state,
                                               app().events);
    return dictation::deliver_dictation_text(
        app().handle, {.text = "dictated", .paste = paste, .target = target, .run_id = "run-1", .fence = fence});
  }
  static app::CursorContext context_of(const platform::FocusedWindow& w) {
    return {.app_name = *w.app_name, .bundle_id = *w.app_id, .window_title = w.title, .window_id = w.window};
  }
  static std::optional<std::string> pasted_to(const dictation::DeliveryOutcome& outcome) {
    const auto* delivered = std::get_if<dictation::Delivered>(&outcome);
    EXPECT_NE(delivered, nullptr);
    return delivered ? delivered->pasted_to : std::nullopt;
  }
  platform::testing::FakeDesktopInput& input() { return app().fakes.desktop_input; }
};

TEST_F(DictationDeliveryTest, TheTextGoesToTheTargetTheFocusOrTheClipboard) {
  const struct {
    const char* name;
    platform::FocusedWindow focused;
    bool has_target;
    bool can_paste;
    bool paste;
    std::optional<std::string> pasted_to;
    std::vector<platform::WindowId> activated;
    const char* clipboard;  // what the clipboard holds right after
  } cases[] = {
      {"no_target_pastes_into_the_focus", kEditor, false, true, true, "Active app", {}, "dictated"},
      {"target_in_front", kEditor, true, true, true, "gedit", {}, "dictated"},
      {"paste_refused_falls_back_to_the_clipboard", kEditor, true, false, true, std::nullopt, {}, "dictated"},
      {"paste_off_touches_nothing", kOwnWindow, true, true, false, std::nullopt, {}, "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    input().copy_from_other_app({{ClipboardFormat::Text, "kept"}});
    input().set_focused_window(c.focused);
    app().permissions.set_input_events(c.can_paste);
    const auto keys_before = input().key_events().size();
    const auto target = c.has_target ? std::optional(context_of(kEditor)) : std::nullopt;
    EXPECT_EQ(pasted_to(deliver(target, c.paste)), c.pasted_to);
    EXPECT_EQ(input().activated(), c.activated);
    EXPECT_EQ(input().clipboard(), (SavedClipboard{{ClipboardFormat::Text, c.clipboard}}));
    EXPECT_EQ(input().key_events().size() - keys_before, c.can_paste && c.paste ? 4u : 0u);
  }
  const auto delays = steady_.delays_ms();
  EXPECT_EQ(std::count(delays.begin(), delays.end(), 50), 0) << "no activation wait without activation";
}

TEST_F(DictationDeliveryTest, OurWindowInFrontBringsTheTargetBackBeforeThePaste) {
  app().permissions.set_input_events(true);
  input().set_focused_window(kOwnWindow);
  int rounds = 0;
  steady_.on_delay([&](std::int64_t ms) {
    if (ms == 50 && ++rounds == 3) input().set_focused_window(kEditor);
  });
  EXPECT_EQ(pasted_to(deliver(context_of(kEditor))), "gedit");
  EXPECT_EQ(input().activated(), std::vector<platform::WindowId>{kEditor.window});
  EXPECT_EQ(rounds, 3) << "the wait ends once the target has the focus";
  EXPECT_EQ(input().key_events().size(), 4u);
}

TEST_F(DictationDeliveryTest, AFailedActivationOrClipboardOrAnAccountSwitchEndsTheDelivery) {
  input().set_focused_window(kOwnWindow);
  auto target = context_of(kEditor);
  target.window_id = 0;  // a window the display no longer has
  const auto activation = deliver(target);
  ASSERT_TRUE(std::holds_alternative<dictation::DeliveryFailed>(activation));
  const auto& activation_failure = std::get<dictation::DeliveryFailed>(activation).failure;
  EXPECT_EQ(activation_failure.kind(), dictation::DictationFailureKind::ActivationFailed);
  EXPECT_EQ(activation_failure.text(), "Failed to activate app: No window to activate");

  input().set_focused_window(kEditor);
  input().set_write_failure("selection refused");
  const auto copied = deliver(context_of(kEditor));
  ASSERT_TRUE(std::holds_alternative<dictation::DeliveryFailed>(copied));
  const auto& copy_failure = std::get<dictation::DeliveryFailed>(copied).failure;
  EXPECT_EQ(copy_failure.kind(), dictation::DictationFailureKind::ClipboardFailed);
  EXPECT_EQ(copy_failure.text(), "Failed to copy to clipboard: selection refused");
  input().set_write_failure(std::nullopt);

  sign_in();
  app().permissions.set_input_events(true);
  const app::CaptureDeliveryFence fence(state().capture().current_capture_owner_context(), app().handle.state,
                                             app().events);
  store().clear();
  const std::optional target_in_front = context_of(kEditor);
  EXPECT_TRUE(std::holds_alternative<dictation::DeliveryAccountSwitched>(dictation::deliver_dictation_text(
      app().handle, {.text = "dictated", .target = target_in_front, .run_id = "run-1", .fence = fence})));
  EXPECT_TRUE(input().key_events().empty()) << "nothing is pasted for another account";
}

TEST_F(DictationStopTest, ToggleDictationStartsStopsAndRefusesDuringAMeeting) {
  speak();
  EXPECT_EQ(call("toggle_dictation"), R"(ok:{"action":"started"})");
  live_->start_session(std::string("hello there"));
  steady_.advance(1s);
  EXPECT_EQ(call("toggle_dictation", R"({"formatWithAi":false})"),
            R"(ok:{"action":"stopped","text":"hello there","pasted_to":null})");
  EXPECT_EQ(phase(), "completed");

  reset();
  ASSERT_EQ(call("start_recording"), R"(ok:"Recording started")");
  EXPECT_EQ(call("toggle_dictation"), "err:Currently recording in a different mode. Stop that first.");
  EXPECT_TRUE(audio().capture_active()) << "the meeting goes on";
}

// The toggle's failure names what refused it; the command layer shows its text unchanged.
TEST_F(DictationStopTest, ToggleFailsWithTheKindOfWhatRefusedIt) {
  using Kind = dictation::ToggleFailureKind;
  const struct {
    const char* name;
    std::function<void(DictationStopTest&)> arrange;
    Kind kind;
    std::string text;
  } cases[] = {
      {"a_meeting_records",
       [](DictationStopTest& t) { ASSERT_EQ(t.call("start_recording"), R"(ok:"Recording started")"); },
       Kind::OtherCapture, "Currently recording in a different mode. Stop that first."},
      {"the_microphone_fails",
       [](DictationStopTest& t) { t.audio().set_start_error(error::Error::audio("device gone")); }, Kind::StartFailed,
       "Failed to start audio: Audio error: device gone"},
      {"the_stop_is_too_short", [](DictationStopTest& t) { t.start(); t.steady_.advance(299ms); }, Kind::StopFailed,
       "Recording too short. Hold the key longer to dictate."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange(*this);
    const auto toggled = dictation::toggle_dictation(app().handle, true);
    ASSERT_FALSE(toggled.has_value());
    EXPECT_EQ(toggled.error().kind(), c.kind);
    EXPECT_EQ(toggled.error().text(), c.text);
    audio().set_start_error(std::nullopt);
    reset();
  }
}

TEST_F(DictationStopTest, ToggleRecordingStopsARunningDictation) {
  start();
  steady_.advance(1s);
  EXPECT_EQ(call("toggle_recording"), R"(ok:{"action":"stopped","note_id":0,"transcription":"hello there"})");
  EXPECT_EQ(phase(), "completed");
  EXPECT_EQ(text("SELECT COUNT(*) FROM notes WHERE note_type = 'keyboard'"), "1");
}

// Every dictation's time limit waits on a timer, not on a thread of the blocking pool, so dictations started
// one after another never starve the pool that runs the commands.
TEST_F(DictationStopTest, AHundredDictationsStartAndEndAndEveryCallIsAnswered) {
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    clock_.advance(1ms);  // the lifecycle forgets its oldest finished operations by their wall time
    speak();
    ASSERT_EQ(call_within("start_dictation"), "ok:null");
    live_->start_session(std::string("hello there"));
    if (i % 2 == 0) {
      ASSERT_EQ(call_within("cancel_dictation"), "ok:null");
      continue;
    }
    steady_.advance(1s);
    ASSERT_EQ(call_within("stop_dictation_and_paste", R"({"paste":false})"),
              R"(ok:{"text":"hello there","durationMs":1000,"autoStopped":false,"pastedTo":null})");
  }
  EXPECT_EQ(lifecycle_phase(), "completed");
  EXPECT_FALSE(state().capture().recording_session());
  EXPECT_EQ(app().handle.timers->pending(), 0u) << "every watch ended with its dictation";
}

// A stop that arrives while its start waits for the first audio: it waits for the start, then delivers the
// dictation; the start answers success and leaves the operation to the stop.
struct StartRace {
  const char* name;
  std::optional<std::chrono::milliseconds> first_audio_after;  // none: the microphone never sends a chunk
  bool speech;                                                   // the recording and its live session hold words
  const char* stop_reply;
  const char* phase;
};

class DictationStartRaceTest : public DictationStopTest, public ::testing::WithParamInterface<StartRace> {};

TEST_P(DictationStartRaceTest, TheStopIsDeliveredAndTheStartLeavesTheOperationToIt) {
  const StartRace& c = GetParam();
  audio().send_input_samples(std::vector<std::int16_t>(160, 500));
  audio().set_stop_samples(c.speech ? std::vector<std::int16_t>(16000, 700) : std::vector<std::int16_t>{});
  if (c.speech) live_->start_session(std::string("hello there"));
  auto started = std::async(std::launch::async, [this] { return call("start_dictation"); });
  steady_.wait_for_sleepers(1);  // the start waits for its first audio
  auto stopped = stop_async(R"({"paste":false})");
  steady_.wait_for_sleepers(2);  // and the stop for the start
  if (c.first_audio_after) {
    steady_.advance(*c.first_audio_after);
    audio().send_chunk(audio::CaptureChunk{.samples = std::vector<std::int16_t>(160, 500)});
  } else {
    steady_.advance(dictation::kFirstAudioWait);
  }
  EXPECT_EQ(started.get(), "ok:null");
  EXPECT_EQ(stopped.get(), c.stop_reply);
  EXPECT_EQ(lifecycle_phase(), c.phase);
  const auto seen = phases();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "cancelled"), 0) << "the start never cancels the operation";
}

INSTANTIATE_TEST_SUITE_P(
    FirstAudio, DictationStartRaceTest,
    ::testing::Values(
        StartRace{"after_400ms", 400ms, true,
                  R"(ok:{"text":"hello there","durationMs":400,"autoStopped":false,"pastedTo":null})", "completed"},
        StartRace{"never_but_words_recorded", std::nullopt, true,
                  R"(ok:{"text":"hello there","durationMs":1200,"autoStopped":false,"pastedTo":null})", "completed"},
        StartRace{"nothing_heard", std::nullopt, false,
                  "err:No speech detected. Try speaking closer to the microphone.", "retryable_failure"}),
    [](const ::testing::TestParamInfo<StartRace>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orlix::testing
