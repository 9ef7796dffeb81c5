// A stopped dictation's transcript: the budgets and thresholds, the live stages on hand-made sessions and the
// manual clocks, the batch stage against the shared fake backend, and a whole dictation relayed through the fake
// backend's live relay and stopped.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "dictation/batch_finalisation.h"
#include "dictation/dictation_app_test.h"
#include "dictation/dictation_transcript.h"
#include "dictation/finalisation_budgets.h"
#include "dictation/live_finalisation.h"
#include "dictation/privacy_guarded_wait.h"
#include "orlix/audio/engine/microphone_engine.h"

namespace orlix::testing {
namespace {

using namespace std::chrono_literals;
using dictation::FinalisationBudgets;
using dictation::LiveStage;
using std::chrono::seconds;

TEST(DictationFinalisationBudgets, GrowWithTheRecordingUpToTheirCaps) {
  // The rows sit on both sides of the steps. The local budget fits 12 s plus one for each full 3 s
  // of recording, up to 45: 7999 ms has two full steps and gives 14 s. The cloud batch budget is
  // flat at 8 s up to 2000 ms and at 12 s up to 7999 ms, then follows the same steps up to 120.
  // The direct one fits 2 s plus one for each full 8 s, up to 10: 64000 ms gives 10.
  const struct {
    std::uint64_t d;
    seconds cloud_batch, local, direct, relay;
  } cases[] = {
      {2000, 8s, 12s, 2s, 8s},      {2001, 12s, 12s, 2s, 8s},     {7999, 12s, 14s, 2s, 8s},
      {8001, 14s, 14s, 3s, 8s},     {11999, 15s, 15s, 3s, 8s},    {24999, 20s, 20s, 5s, 10s},
      {25000, 20s, 20s, 5s, 11s},   {60000, 32s, 32s, 9s, 14s},   {64000, 33s, 33s, 10s, 14s},
      {99000, 45s, 45s, 10s, 14s},  {400000, 120s, 45s, 10s, 14s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.d);
    EXPECT_EQ(dictation::finalisation_budgets(c.d),
              (FinalisationBudgets{.cloud_batch = c.cloud_batch, .local = c.local, .direct_live_final = c.direct,
                                   .cloud_live_final = c.relay}));
  }
}

// The partial is trimmed before it is counted, and the trimmed text is what comes back. At 3000 ms
// two characters are enough; at 5000 ms "ab" is refused and the six of "abcdef" pass.
TEST(DictationFinalisationBudgets, APartialNeedsTwoCharactersOnShortClipsAndSixOnLongerOnes) {
  EXPECT_EQ(dictation::partial_fallback(" a ", 1000), std::nullopt);
  EXPECT_EQ(dictation::partial_fallback(" é\u00e8 ", 3000), "é\u00e8") << "characters, not bytes";
  EXPECT_EQ(dictation::partial_fallback("ab", 5000), std::nullopt);
  EXPECT_EQ(dictation::partial_fallback("abcdef", 5000), "abcdef");
}

class DictationTranscriptTest : public DictationAppTest {
 public:
  // Builds the context of a recording of `d` milliseconds that has just stopped. The file holds
  // 16000 samples whatever `d` is, so the duration under test is the field and not the audio. The
  // owner and the privacy generation are read at this moment, so a test that signs in or changes
  // the privacy settings does so before calling it.
  dictation::FinalisationContext context(std::uint64_t d, float speech_ratio = 0.5f, bool local_engine = false) {
    audio::RecordingResultDto recording;
    recording.wav_path = (app().dir.path() / "dictation.wav").string();
    app::testing::write_test_wav(recording.wav_path, std::vector<std::int16_t>(16000, 500));
    recording.duration_ms = d;
    recording.speech_ratio = speech_ratio;
    dictation::FinalisationContext made{.app = app().handle,
                                        .recording = recording,
                                        .owner = state().capture().current_capture_owner_context(),
                                        .run_id = "run-1",
                                        .captured_privacy_generation = state().capture().privacy_generation()->load()};
    made.budgets = dictation::finalisation_budgets(d);
    made.local_engine_available = local_engine;
    return made;
  }
  // A live session whose final text is `final_text`, or that never answers until its wait gives up.
  static dictation::LiveFinal answering(Result<std::string> final_text, std::string latest = "") {
    // The stop token is ignored and the answer comes at once. `latest` is the partial text that
    // the stage may fall back on when the final one fails.
    return {[final_text](std::stop_token) { return final_text; }, std::move(latest)};
  }
  static dictation::LiveFinal silent(std::string latest) {
    return {[](std::stop_token stop) -> Result<std::string> {
              std::mutex mu;
              // The _any variant is needed because std::condition_variable has no wait that takes
              // a stop token.
              std::condition_variable_any cv;
              std::unique_lock lock(mu);
              // The predicate is constantly false and nobody notifies, so only a stop request ends
              // the wait. A stage that gave up without requesting the stop would leave this thread
              // blocked.
              cv.wait(lock, stop, [] { return false; });
              return error::Error::audio("abandoned");
            },
            std::move(latest)};
  }
};

TEST_F(DictationTranscriptTest, TheLiveStagesEndTheRunOrHandOver) {
  // finalise_live returns an optional around a result: Result is a transcript inside it, NoSpeech
  // is an error inside it, and GoOn is the empty optional, which leaves the run to the next stage.
  enum class Then { Result, NoSpeech, GoOn };
  // Several rows differ from a neighbour by one step to pin a limit. An empty 1500 ms clip ends
  // the run at a speech ratio of 0.2 but goes on at 0.21, and one of 3001 ms goes on even at ratio
  // 0. After a time-out a partial is accepted at 15000 ms and refused at 15001.
  const struct {
    const char* name;
    LiveStage stage;
    std::uint64_t d;
    float ratio;
    bool local_engine;
    bool times_out;
    // A plain function pointer, which the captureless lambdas convert to, so each session is made
    // only when its case runs.
    dictation::LiveFinal (*live)();
    Then then;
    const char* text_or_reason;  // the result's text, or the local fallback reason set on going on
    const char* provider;
  } cases[] = {
      {"padded_final", LiveStage::Direct, 8000, 0.5f, false, false,
       [] { return answering(std::string("  hello there \n")); }, Then::Result, "hello there", "Gladia-Live"},
      {"empty_short_clip_with_local_engine", LiveStage::Direct, 4500, 0.5f, true, false,
       [] { return answering(std::string("  ")); }, Then::GoOn, "empty_direct_live_short_clip", nullptr},
      {"empty_quiet_clip", LiveStage::Direct, 1500, 0.2f, false, false, [] { return answering(std::string()); },
       Then::NoSpeech, nullptr, nullptr},
      {"empty_clip_slightly_louder", LiveStage::Direct, 1500, 0.21f, false, false,
       [] { return answering(std::string()); }, Then::GoOn, nullptr, nullptr},
      {"empty_clip_just_too_long", LiveStage::CloudRelay, 3001, 0.0f, false, false,
       [] { return answering(std::string()); }, Then::GoOn, nullptr, nullptr},
      {"timeout_with_a_partial", LiveStage::Direct, 15000, 0.5f, false, true,
       [] { return silent("four words of it"); }, Then::Result, "four words of it", "Gladia-Live-Partial"},
      {"timeout_of_a_long_dictation", LiveStage::Direct, 15001, 0.5f, false, true,
       [] { return silent("four words of it"); }, Then::GoOn, nullptr, nullptr},
      {"error_with_a_one_character_partial", LiveStage::Direct, 8000, 0.5f, false, false,
       [] { return answering(error::Error::audio("gone"), "a"); }, Then::GoOn, nullptr, nullptr},
      {"relay_error_with_a_partial", LiveStage::CloudRelay, 8000, 0.5f, false, false,
       [] { return answering(error::Error::audio("gone"), " so far so good "); }, Then::Result, "so far so good",
       "Cloud-Gladia-Live-Partial"},
      {"relay_final", LiveStage::CloudRelay, 8000, 0.5f, false, false,
       [] { return answering(std::string("hello from the relay")); }, Then::Result, "hello from the relay",
       "Cloud-Gladia-Live"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in both directions for each case, because the app and its clock are shared by the whole
    // table. With auto-advance on, the budget of a silent session passes without real waiting.
    app().steady.set_auto_advance(c.times_out);
    // Not const: the stage reports a local fallback reason by writing it into the context, where
    // the GoOn branch reads it.
    auto made = context(c.d, c.ratio, c.local_engine);
    const auto outcome = dictation::finalise_live(made, c.stage, c.live());
    switch (c.then) {
      case Then::Result:
        // The outer check says that the stage ended the run, the inner one that it ended with a
        // transcript.
        ASSERT_TRUE(outcome && *outcome);
        EXPECT_EQ((*outcome)->text, c.text_or_reason);
        EXPECT_EQ((*outcome)->provider, c.provider);
        EXPECT_EQ((*outcome)->language, "auto");
        EXPECT_EQ((*outcome)->confidence, std::nullopt);
        break;
      case Then::NoSpeech:
        ASSERT_TRUE(outcome && !*outcome);
        EXPECT_EQ(outcome->error().text(), "No speech detected. Try speaking closer to the microphone.");
        EXPECT_EQ(outcome->error().kind(), dictation::TranscriptFailureKind::NoSpeech);
        break;
      case Then::GoOn:
        EXPECT_FALSE(outcome);
        // A null reason is turned into nullopt by hand, since building a std::string from a null
        // pointer is undefined behaviour.
        EXPECT_EQ(made.local_fallback_reason, c.text_or_reason ? std::optional<std::string>(c.text_or_reason)
                                                               : std::nullopt);
        break;
    }
  }
}

TEST_F(DictationTranscriptTest, APrivacyChangeDuringALiveWaitEndsTheRun) {
  auto made = context(8000);
  const auto outcome = dictation::finalise_live(made, LiveStage::Direct,
                                                {[this](std::stop_token) -> Result<std::string> {
                                                   // The generation moves inside the wait, just before
                                                   // a good answer is returned. The text therefore
                                                   // arrives in time and still has to be dropped,
                                                   // because the context holds the older generation.
                                                   state().capture().privacy_generation()->fetch_add(1);
                                                   return std::string("too late");
                                                 },
                                                 ""});
  ASSERT_TRUE(outcome && !*outcome);
  EXPECT_EQ(outcome->error().kind(), dictation::TranscriptFailureKind::Retryable);
  EXPECT_EQ(outcome->error().text(),
            "Privacy settings changed while processing. The saved audio remains queued for a safe retry.");
}

TEST_F(DictationTranscriptTest, TheBatchStageGoesToTheCloudWithOneRetryAfterAnExpiredSession) {
  sign_in();
  auto made = context(8000);
  const auto before = backend_.requests("/api/cloud/transcribe").size();
  // Only one reply is scripted, so the second request gets the backend's default transcript.
  backend_.script("POST", "/api/cloud/transcribe", {{.status = 401, .body = "expired"}});
  // The new token is published from the hook on the first upload, so a fresh one is there when the
  // run looks for it after the 401 and the manual clock need not move.
  backend_.hold_next("POST", "/api/cloud/transcribe",
                     [&] { publish_token(auth::testing::session_token("user_1", "sess_1", 7200)); });
  const auto outcome = dictation::finalise_batch(made);
  ASSERT_TRUE(outcome) << outcome.error().text();
  EXPECT_EQ(outcome->text, FakeBackend::kDefaultTranscript);
  EXPECT_EQ(outcome->provider, "Cloud-Gladia");
  EXPECT_EQ(backend_.requests("/api/cloud/transcribe").size() - before, 2u) << "exactly one retry";
  EXPECT_TRUE(logged("Retrying cloud transcription with refreshed runtime token"));
}

TEST_F(DictationTranscriptTest, TheBatchStageFallsBackOrEndsWithoutTheCloud) {
  const struct {
    const char* name;
    void (*arrange)(DictationTranscriptTest&, dictation::FinalisationContext&);
    // A line marks a case that must not reach the cloud: the log is checked for it and the upload
    // count must stay the same. With nullptr the upload is expected, and only the error is
    // checked.
    const char* line;
    const char* error;
  } cases[] = {
      {"offline_only",
       [](DictationTranscriptTest&, dictation::FinalisationContext& c) {
         c.force_local = true;
         c.local_fallback_reason = "offline_only";
       },
       "Skipping cloud transcription and forcing local batch fallback (reason=offline_only).",
       "No transcription service available"},
      {"another_account",
       [](DictationTranscriptTest&, dictation::FinalisationContext& c) { c.owner.owner_key = "auth:someone-else"; },
       "Cloud transcription skipped: no auth token cached in runtime.", "No transcription service available"},
      {"empty_reply_of_a_clip_past_short",
       [](DictationTranscriptTest& t, dictation::FinalisationContext& c) {
         // Only the duration changes here; the budgets stay those of 8000 ms. The live table
         // treats an empty 4500 ms clip as short enough for a local fallback, while one
         // millisecond more ends this run with NoSpeech although a local engine is marked
         // available.
         c.recording.duration_ms = 4501;
         c.local_engine_available = true;
         t.backend_.script("POST", "/api/cloud/transcribe", {{.body = FakeBackend::transcript_stream("  ")}});
       },
       nullptr, "No speech detected. Try speaking closer to the microphone."},
      {"privacy_moved_during_the_upload",
       [](DictationTranscriptTest& t, dictation::FinalisationContext&) {
         t.backend_.hold_next("POST", "/api/cloud/transcribe",
                              [&t] { t.state().capture().privacy_generation()->fetch_add(1); });
       },
       nullptr, "Privacy settings changed while processing. The saved audio remains queued for a safe retry."},
  };
  sign_in();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new context for each case, so that neither the changes of an earlier arrange function nor
    // an outdated privacy generation carry over.
    auto made = context(8000);
    c.arrange(*this, made);
    const auto uploads = backend_.requests("/api/cloud/transcribe").size();
    const auto outcome = dictation::finalise_batch(made);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().text(), c.error);
    // The expected kind is derived from the message: NoSpeech for the no-speech text, Retryable
    // for the others.
    EXPECT_EQ(outcome.error().kind(), std::string_view(c.error).starts_with("No speech detected")
                                        ? dictation::TranscriptFailureKind::NoSpeech
                                        : dictation::TranscriptFailureKind::Retryable);
    if (c.line) {
      EXPECT_TRUE(logged(c.line));
      EXPECT_EQ(backend_.requests("/api/cloud/transcribe").size(), uploads) << "nothing goes out";
    }
  }
}

TEST_F(DictationTranscriptTest, AnExpiredSessionWithoutANewTokenIsNotRetried) {
  sign_in();
  auto made = context(8000);
  backend_.script("POST", "/api/cloud/transcribe", {{.status = 401, .body = "expired"}});
  // The batch runs on its own thread because it will sleep on the manual clock, which this thread
  // has to advance.
  auto batch = std::async(std::launch::async, [&] { return dictation::finalise_batch(made); });
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (!logged("Cloud transcription session expired") && std::chrono::steady_clock::now() < limit) {
    std::this_thread::yield();
  }
  // The order matters. If the clock advanced before the sleeper had registered, the sleeper's
  // deadline would be counted from the later time, nothing would move the clock again and
  // batch.get() would hang.
  app().steady.wait_for_sleepers(1);  // the wait for a refreshed token
  app().steady.advance(900ms);
  const auto outcome = batch.get();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().text(), "No transcription service available");
  EXPECT_EQ(backend_.requests("/api/cloud/transcribe").size(), 1u);
  EXPECT_FALSE(logged("Retrying cloud transcription"));
}

TEST_F(DictationTranscriptTest, ConfirmingEachCallKeepsTheBatchStageOffTheBackend) {
  sign_in();
  // The change comes before the context is made, so the captured generation is the one in force
  // afterwards and the run is not ended as a privacy change.
  set_outbound_blocked(false, true);
  auto made = context(8000);
  // Runs the whole stop instead of one stage. The request carries no live session and no fallback
  // reason, so the "offline_only" in the log is chosen by the stop itself from the privacy
  // settings.
  const auto outcome = dictation::stop_recording_internal(
      app().handle, {.recording = made.recording, .owner = made.owner, .run_id = "run-1",
                     .captured_privacy_generation = made.captured_privacy_generation});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().text(), "No transcription service available");
  EXPECT_TRUE(logged("Skipping cloud transcription and forcing local batch fallback (reason=offline_only)."));
  EXPECT_TRUE(backend_.requests("/api/cloud/transcribe").empty());
}

class LocalDictationTranscriptTest : public DictationTranscriptTest {
 public:
  // Set in the constructor because GoogleTest runs it before SetUp.
  LocalDictationTranscriptTest() { with_model_ = true; }
};

TEST_F(LocalDictationTranscriptTest, AForcedLocalRunTranscribesAndItsTimeoutKeepsTheAudio) {
  auto made = context(8000);
  // context() does not fill in the transcription service, so a local run has to be given it here.
  made.transcription = state().transcription_service();
  ASSERT_TRUE(made.transcription);
  made.local_engine_available = made.transcription->has_local_model();
  ASSERT_TRUE(made.local_engine_available);
  made.force_local = true;
  made.local_fallback_reason = "offline_only";
  const auto transcribed = dictation::finalise_batch(made);
  ASSERT_TRUE(transcribed) << transcribed.error().text();
  EXPECT_EQ(transcribed->text, "Hello world.");
  EXPECT_EQ(transcribed->provider, "WhisperLocal");

  std::promise<void> release;
  // A shared future can be copied into the hook and waited on by more than one recognition.
  std::shared_future<void> released = release.get_future().share();
  // The budget passes once the run holds the engine's permit, so that the run below queues behind it.
  whisper_->set_on_recognize([this, released] {
    // For an 8000 ms recording the local budget is 14 s, so one minute on the manual clock is well
    // past it. The recognition then stays blocked until the release.
    app().steady.advance(std::chrono::minutes(1));
    released.wait();
  });
  const auto timed_out = dictation::finalise_batch(made);
  // The engine is let go only after the stage has returned, so the result above cannot be a
  // transcript that arrived late.
  release.set_value();
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().text(), "Transcription timed out. The audio was saved and can be retried.");
  EXPECT_TRUE(logged("Forced local transcription timed out (reason=offline_only)"));

  // The run the time-out left behind finishes in the background, unstopped: the next run waits for its permit,
  // so once that one has answered, the one before has ended.
  whisper_->set_on_recognize(nullptr);
  const auto next = dictation::finalise_batch(made);
  ASSERT_TRUE(next) << next.error().text();
  // Three completions: the first run, the one that timed out and this last one. The time-out gave
  // up on the answer but did not cancel the recognition.
  EXPECT_EQ(logged_count("Whisper transcription completed"), 3u);
  EXPECT_FALSE(logged("Whisper transcription stopped"));
}

class RelayedDictationTest : public DictationAppTest {
 public:
  // Replaces the web socket factory while the app's dependencies are still being put together, so
  // the live relay connects to the fake backend.
  void customize(app::AppStateDeps& deps) override { deps.web_sockets = backend_.relay_connector(); }

  // A signed-in dictation whose relayed session has started.
  void start_relayed_dictation() {
    sign_in();
    audio().send_chunk(audio::CaptureChunk{.samples = std::vector<std::int16_t>(1600, 500)});
    audio().send_input_samples(std::vector<std::int16_t>(160, 500));
    ASSERT_EQ(call("start_dictation"), "ok:null");
    // "ok:null" does not yet mean that the relay session is up, so its log line is polled for up
    // to 20 s of real time. The assertion after the loop tells a start from a time-out.
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (!logged("Dictation cloud-live transcription started") && std::chrono::steady_clock::now() < limit) {
      std::this_thread::yield();
    }
    ASSERT_TRUE(logged("Dictation cloud-live transcription started"));
  }
};

TEST_F(RelayedDictationTest, AStoppedRelayedDictationGivesTheRelaysFinalTranscript) {
  start_relayed_dictation();
  // Copied while the capture is still running, and compared at the end with the owner that the
  // transcript carries.
  const auto owner = *state().capture().capture_owner_context();
  auto claim = audio().begin_recording_operation("stop");
  ASSERT_TRUE(claim);
  auto recording = audio().stop();
  ASSERT_TRUE(recording);
  // Takes the session out of the shared state, so from here on this test owns it and passes it to
  // the stop by move.
  auto cloud = state().cloud_live()->take_active();
  ASSERT_TRUE(cloud);

  const auto transcript = dictation::stop_recording_internal(
      app().handle, {.cloud_live = std::move(cloud),
                     .recording = *recording,
                     .owner = owner,
                     .run_id = "run-1",
                     .captured_privacy_generation = state().capture().privacy_generation()->load()});
  ASSERT_TRUE(transcript) << transcript.error().text();
  EXPECT_EQ(transcript->text, FakeBackend::kDefaultRelayTranscript);
  EXPECT_EQ(transcript->provider, "Cloud-Gladia-Live");
  EXPECT_EQ(transcript->owner_key, owner.owner_key);
}

// The recording stop hands the relayed session over once its forwarder has queued the capture's last audio:
// the capture's end, published by the audio side's stop, ends the grace with the clock standing still.
TEST_F(RelayedDictationTest, TheRecordingStopTakesTheRelayedSessionOnceItsLastAudioIsQueued) {
  start_relayed_dictation();
  audio().send_chunk(audio::CaptureChunk{.samples = std::vector<std::int16_t>(1600, 500), .level = 0.5f});
  backend_.wait_for_relay_received(2);  // the start and that audio
  // The result has three layers, checked from the outside in: whether the stop ended within 30 s
  // of real time, whether it succeeded, and whether it handed over a relayed session. Each must
  // hold before the next is dereferenced.
  auto stopped = recording_stop_within_30s();
  ASSERT_TRUE(stopped) << "the grace waited for the clock";
  ASSERT_TRUE(*stopped) << (*stopped).error().text();
  ASSERT_TRUE((*stopped)->cloud);
  // The final text is asked for on an rvalue, so the session is used up by this call.
  auto text = std::move(*(*stopped)->cloud).stop_and_get_final();
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(*text, FakeBackend::kDefaultRelayTranscript);
}

// The guarded wait of a finalisation ends when the privacy generation moves or the runtime shuts down, with
// the state's clock standing still, and abandons its work. BlockedWait is such a wait, on a thread of its own,
// for work that runs until it is abandoned.
struct BlockedWait {
  explicit BlockedWait(app::AppHandle& app) {
    // Read before the thread starts, so a move made after construction is a change against this
    // value.
    const auto captured = app.state->capture().privacy_generation()->load();
    outcome = std::async(std::launch::async, [&app, captured, this] {
      // One hour on a clock that stands still never runs out, so TimedOut cannot be the reason why
      // the wait ends.
      return dictation::run_privacy_guarded<int>(app, captured, 1h, [this](std::stop_token abandon) {
        started.count_down();
        std::mutex mu;
        std::condition_variable_any never;
        std::unique_lock lock(mu);
        never.wait(lock, abandon, [] { return false; });
        return 1;
      });
    });
    // The constructor returns only once the work is running, so whatever the test does next hits a
    // wait in progress and not one that has yet to begin.
    started.wait();
  }
  // The wait's end, or TimedOut when it is still waiting after 30 s of real time.
  dictation::GuardedEnd end() {
    // The limit is in real time, since the state's clock does not move. The failure is recorded
    // without ASSERT because that macro cannot be used in a function that returns a value.
    if (outcome.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << "the wait did not end";
      return dictation::GuardedEnd::TimedOut;
    }
    // get() empties the future, so end() can be called once for each wait. The abandoned work
    // returns 1, and that value must not come through.
    auto got = outcome.get();
    EXPECT_FALSE(got.value);
    return got.end;
  }

  // The latch is declared before the future and so is destroyed after it. The destructor of a
  // future from std::async waits for its thread, which still uses `this` and the latch until then.
  std::latch started{1};
  std::future<dictation::GuardedOutcome<int>> outcome;
};

TEST(PrivacyGuardedWait, APrivacyMoveEndsTheWaitWithoutTheClockMoving) {
  const struct {
    const char* name;
    std::function<void(TestApp&)> move;
  } cases[] = {
      {"turning offline only on",
       [](TestApp& app) {
         // The change waits for the privacy lock that the guarded wait holds: it answers once the wait has ended.
         EXPECT_EQ(app.call("update_privacy_config", R"({"input":{"offlineOnly":true}})").substr(0, 3), "ok:");
       }},
      {"signing out", [](TestApp& app) { EXPECT_EQ(app.call("clear_clerk_token", "{}"), "ok:null"); }},
      {"an advance of the generation",
       [](TestApp& app) { app.handle.state->capture().advance_privacy_generation(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own app, declared before the wait so that it outlives the thread that
    // refers to it.
    TestApp app;
    BlockedWait wait(app.handle);
    c.move(app);
    EXPECT_EQ(wait.end(), dictation::GuardedEnd::PrivacyChanged);
  }
}

TEST(PrivacyGuardedWait, AShutdownEndsTheWaitAtOnce) {
  // Declared before the app, which keeps a pointer to it, so that the clock is destroyed last.
  time::testing::ManualSteadyClock still;  // closed by nothing: only the runtime's stop token ends the wait
  TestApp test_app([&still](app::AppStateDeps& deps) { deps.steady_clock = &still; });
  BlockedWait wait(test_app.handle);
  // The shutdown itself must be quick as well: one that sat out the wait's budget of an hour would
  // fail here.
  EXPECT_LT(test_app.timed_shutdown(), TestApp::kPromptShutdown);
  EXPECT_EQ(wait.end(), dictation::GuardedEnd::Stopped);
}

}  // namespace
}  // namespace orlix::testing
