// The audio service's guards, its thread's start sequence, chunk path, stop, cancel and shutdown, and the log
// lines they write, on scripted engines and scripted system audio.
#include "audio_service/audio_service.h"

#include <gtest/gtest.h>

#include <barrier>
#include <future>
#include <thread>

#include "audio_service_harness.h"
#include "app/testing/log_capture.h"

namespace orlix::audio_service::testing {
namespace {

using error::Error;

// Only the audio service's own lines: the engine and the recovery log under their own targets.
struct LogCapture : app::testing::LogCapture {
  LogCapture() : app::testing::LogCapture("orlix_desktop::audio_service") {}
};

audio::CaptureChunk chunk_of(std::vector<std::int16_t> samples, float level) {
  audio::CaptureChunk c;
  c.samples = std::move(samples);
  c.level = level;
  return c;
}

// Sends `chunk` into the running capture and returns what the service published for it.
audio::CaptureChunk publish(AudioServiceHarness& h, audio::CaptureChunk chunk) {
  auto rx = h.service->chunks();
  EXPECT_TRUE(h.engine->send_chunk(std::move(chunk)));
  EXPECT_TRUE(rx.changed());
  auto published = rx.borrow_and_update();
  EXPECT_TRUE(published.has_value());
  // The checks above do not end the test, so a missing chunk comes back as an empty one and fails
  // the caller's comparison instead of reading an empty optional.
  return published.value_or(audio::CaptureChunk{});
}

// The limits are inclusive: an owner of 512 and a source of 64 pass, 513 and 65 do not. A blank
// owner has a message of its own, and blank covers the no-break and ideographic spaces as well as
// ASCII ones, while an empty source shares the general message.
TEST(AudioServiceStart, ValidatesTheRecoveryContextBeforeAskingTheThread) {
  const struct {
    const char* name;
    std::string owner, source;
    std::string expect;
  } cases[] = {
      {"blank_owner", "   ", "voice-note", "Validation error: Recovery owner cannot be empty"},
      {"unicode_blank_owner", "\u00a0\u3000", "voice-note", "Validation error: Recovery owner cannot be empty"},
      {"empty_source", "user_1", "", "Validation error: Recovery context is invalid"},
      {"source_of_65_bytes", "user_1", std::string(65, 's'), "Validation error: Recovery context is invalid"},
      {"owner_of_513_bytes", std::string(513, 'o'), "voice-note", "Validation error: Recovery context is invalid"},
      {"limits_accepted", std::string(512, 'o'), std::string(64, 's'), "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AudioServiceHarness h;
    EXPECT_EQ(reply_text(h.service->start(c.owner, c.source, CaptureMode::MicOnly)), c.expect);
    // The factory records the config before it can fail, so an empty list proves that creation was
    // not even attempted.
    EXPECT_EQ(h.engine->created.size(), c.expect == "ok" ? 1u : 0u) << "a refused start reaches no engine";
    EXPECT_EQ(h.service->capture_generation(), c.expect == "ok" ? 1u : 0u);
  }
}

TEST(AudioServiceStart, RaisesTheGenerationOnlyForConfirmedStarts) {
  AudioServiceHarness h;
  // One scripted error fails the first start; the emptied queue then lets the second succeed. The
  // generation therefore goes 0, 0, 1 and stays 1 when the third start is refused.
  h.engine->start_results.push_back(Error::audio("Device busy"));
  EXPECT_EQ(reply_text(h.start()), "Audio error: Device busy");
  EXPECT_EQ(h.service->capture_generation(), 0u);
  EXPECT_EQ(reply_text(h.start()), "ok");
  EXPECT_EQ(h.service->capture_generation(), 1u);
  EXPECT_EQ(reply_text(h.start()), "Audio error: Audio capture is already active or finalizing");
  EXPECT_EQ(h.service->capture_generation(), 1u);
  // The two creations belong to the failed start and the confirmed one. The failed start's engine
  // is gone by now, so one is left alive.
  EXPECT_EQ(h.engine->created.size(), 2u) << "the refused start left the running engine alone";
  EXPECT_EQ(h.engine->live_engines, 1);
}

TEST(AudioServiceClaims, ExactlyOneOfConcurrentStopClaimsWins) {
  AudioServiceHarness h;
  ASSERT_EQ(reply_text(h.start()), "ok");
  constexpr int kClaimers = 8;
  // Releases all claimers at once so that they really compete for the slot. They need
  // std::launch::async: a deferred claimer would first run inside get() and wait at the barrier
  // for others that have not begun.
  std::barrier line_up(kClaimers);
  std::vector<std::future<Result<std::unique_ptr<contracts::RecordingOperationClaim>>>> claims;
  for (int i = 0; i < kClaimers; ++i) {
    claims.push_back(std::async(std::launch::async, [&] {
      line_up.arrive_and_wait();
      return h.service->begin_recording_operation("stop");
    }));
  }
  // Keeps the winning claim alive while the other results are read. Dropped inside the loop, it
  // would free the slot, and a slower claimer could win as well.
  std::vector<std::unique_ptr<contracts::RecordingOperationClaim>> won;
  int refused = 0;
  for (auto& c : claims) {
    auto r = c.get();
    if (r) {
      won.push_back(std::move(*r));
    } else {
      EXPECT_EQ(r.error().to_string(), "Audio error: Recording stop already in progress");
      ++refused;
    }
  }
  EXPECT_EQ(won.size(), 1u);
  EXPECT_EQ(refused, kClaimers - 1);
  EXPECT_TRUE(h.service->capture_in_progress());
  // Destroying the claim is what frees the slot. The capture itself goes on, so the next claim is
  // accepted rather than refused for want of a recording.
  won.clear();
  EXPECT_FALSE(h.service->operation_in_progress());
  EXPECT_TRUE(h.service->begin_recording_operation("stop").has_value()) << "the slot is free again";
}

// A refused claim must not occupy the slot, or the stop of the next capture would be turned away
// as already in progress.
TEST(AudioServiceClaims, AClaimWithoutACaptureLeavesTheSlotFree) {
  AudioServiceHarness h;
  auto claim = h.service->begin_recording_operation("cancel");
  ASSERT_FALSE(claim);
  EXPECT_EQ(claim.error().to_string(), "Audio error: No active recording");
  EXPECT_FALSE(h.service->operation_in_progress());
}

TEST(AudioThread, PauseAndResumeDuringACaptureReachTheEngineAndLogOnce) {
  LogCapture logs;
  AudioServiceHarness h;
  ASSERT_EQ(reply_text(h.start()), "ok");
  EXPECT_EQ(reply_text(h.service->pause()), "ok");
  EXPECT_EQ(reply_text(h.service->resume()), "ok");
  // The engine's counters show that the commands arrived, and the log counts that one command
  // writes one line.
  EXPECT_EQ(h.engine->pauses, 1);
  EXPECT_EQ(h.engine->resumes, 1);
  EXPECT_EQ(logs.count("Recording paused"), 1u);
  EXPECT_EQ(logs.count("Recording resumed"), 1u);
}

TEST(AudioThread, PauseAndResumeWithoutACaptureAreRefusedAndChangeNothing) {
  LogCapture logs;
  AudioServiceHarness h;
  // With an engine in place, the refusals below must come from the check for a capture and not
  // from a missing engine.
  ASSERT_TRUE(h.service->prewarm());  // an engine exists, but no capture
  EXPECT_EQ(reply_text(h.service->pause()), "Audio error: No active recording");
  EXPECT_EQ(reply_text(h.service->resume()), "Audio error: No active recording");
  EXPECT_EQ(h.engine->pauses + h.engine->resumes, 0);
  EXPECT_FALSE(logs.has("Recording paused"));
}

// Mixed can go on with the microphone alone, and its last line names MicOnly as the source in use.
// SystemOnly has nothing left to record, so the start answers with the system audio's error.
TEST(AudioThread, SystemAudioFailureFallsBackForMixedAndFailsSystemOnly) {
  const struct {
    CaptureMode mode;
    std::string expect;
    std::vector<std::string> logged;
    std::string not_logged;
  } cases[] = {
      {CaptureMode::Mixed,
       "ok",
       {"Failed to start system audio: Audio error: no monitor. Falling back to MicOnly.",
        "Recording started (source: MicOnly)"},
       "Failed to start recording: Audio error: no monitor"},
      {CaptureMode::SystemOnly,
       "Audio error: no monitor",
       {"Failed to start system audio: Audio error: no monitor. Falling back to MicOnly."},
       "Failed to start recording: Audio error: no monitor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_string(c.mode));
    LogCapture logs;
    AudioServiceHarness h;
    h.system->start_error = Error::audio("no monitor");
    EXPECT_EQ(reply_text(h.start(c.mode)), c.expect);
    for (const auto& line : c.logged) EXPECT_TRUE(logs.has(line)) << line;
    // This line reports engine start failures in the retry cases further down; a system audio
    // failure must not produce it, not even when the whole start fails.
    EXPECT_FALSE(logs.has(c.not_logged));
    EXPECT_EQ(h.service->capture_active(), c.expect == "ok");
    EXPECT_EQ(h.engine->live_engines, 1) << "the new engine stays";
  }
}

// The microphone keeps the script's default of 16000 Hz, so the system side at 48000 Hz gives a
// ratio of 3.
TEST(AudioThread, SystemAudioAtAnotherRateIsAnnouncedAndResampled) {
  LogCapture logs;
  AudioServiceHarness h;
  h.system->reported_rate = 48000;
  ASSERT_EQ(reply_text(h.start(CaptureMode::Mixed)), "ok");
  EXPECT_TRUE(logs.has("Sample rate mismatch: mic=16000Hz system=48000Hz. Enabling linear resampling for system audio."));
  EXPECT_TRUE(logs.has("System audio capture started for Mixed mode (mic_rate=16000Hz system_rate=48000Hz channels=1)"));
  EXPECT_TRUE(logs.has("Recording started (source: Mixed)"));
  // A 100-sample chunk needs ceil(100 x 3) + 1 system samples and asks for one second more.
  publish(h, chunk_of(std::vector<std::int16_t>(100, 0), 0.1f));
  std::lock_guard lock(h.system->mu);
  ASSERT_FALSE(h.system->reads.empty());
  // The fake records the amount asked for, not the amount delivered, so the check works although
  // no system samples are scripted.
  EXPECT_EQ(h.system->reads.back(), 301u + 48000u);
}

// When system samples arrive, each side counts half: microphone 0 with system 0.25 gives 0.25 x
// 32768 / 2 = 4096, and 16384 with 0.5 gives (16384 + 16384) / 2 = 16384. SystemOnly keeps the
// same half weight and drops the microphone, so 1.0 becomes 16384. Without system samples Mixed
// passes the microphone through unscaled, so 5 stays 5.
TEST(AudioThread, MixesSystemAudioIntoPublishedChunksKeepingTheMicrophoneLevel) {
  const struct {
    CaptureMode mode;
    std::vector<float> system;
    std::vector<std::int16_t> mic, expect;
  } cases[] = {
      {CaptureMode::Mixed, {0.25f, 0.5f, -1.0f}, {0, 16384, -32768}, {4096, 16384, -32768}},
      {CaptureMode::Mixed, {}, {5, 6, 7}, {5, 6, 7}},  // nothing arrived: pure microphone
      {CaptureMode::SystemOnly, {1.0f, -1.0f, 0.0f}, {5, 6, 7}, {16384, -16384, 0}},
      {CaptureMode::SystemOnly, {}, {5, 6, 7}, {0, 0, 0}},  // nothing arrived: silence
      {CaptureMode::MicOnly, {1.0f, 1.0f, 1.0f}, {5, 6, 7}, {5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(to_string(c.mode));
    AudioServiceHarness h;
    h.system->samples.assign(c.system.begin(), c.system.end());
    ASSERT_EQ(reply_text(h.start(c.mode)), "ok");
    const auto published = publish(h, chunk_of(c.mic, 0.375f));
    EXPECT_EQ(published.samples, c.expect);
    // The level stays the microphone's even in SystemOnly, where its samples are replaced. 0.375
    // is exact in binary, so plain equality holds.
    EXPECT_EQ(published.level, 0.375f);
    EXPECT_EQ(h.service->level(), 0.375f);
    // MicOnly has samples scripted too, but the source must not be started at all.
    EXPECT_EQ(h.system->starts, c.mode == CaptureMode::MicOnly ? 0 : 1);
  }
}

TEST(AudioThread, SystemAudioDroppedPastOneSecondIsReportedOnceWhenTheCaptureEnds) {
  // The first read takes 16100 samples, of which the chunk uses 100 and 16000 wait. The second
  // read brings the backlog to 32100; the chunk uses 100, one second of 16000 is kept, and the
  // remaining 16000 are dropped.
  const std::string warning =
      "System audio ran more than one second ahead of the microphone: 16000 of its oldest samples were dropped";
  // Stop and cancel end a capture by different paths, and both must give the report.
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "stop");
    LogCapture logs;
    AudioServiceHarness h;
    // 2.5 s of system audio waiting at 16 kHz. Each 100-sample chunk takes its own 100 and one second more
    // into the backlog, which keeps one second: the second chunk pushes the first second's rest out.
    h.system->samples.assign(40000, 0.5f);
    ASSERT_EQ(reply_text(h.start(CaptureMode::Mixed)), "ok");
    // One receiver for both chunks, so that the second wait is for the second chunk.
    auto rx = h.service->chunks();
    // Marks the value present at the start as seen, so the first wait below is for the first
    // chunk.
    rx.borrow_and_update();
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(h.engine->send_chunk(chunk_of(std::vector<std::int16_t>(100, 0), 0.1f)));
      ASSERT_TRUE(rx.changed());
      EXPECT_TRUE(rx.borrow_and_update().has_value());
    }
    EXPECT_EQ(logs.count(warning), 0u) << "nothing is reported while the capture runs";
    if (cancel) {
      EXPECT_EQ(reply_text(h.service->cancel()), "ok");
    } else {
      auto stopped = h.service->stop();
      ASSERT_TRUE(stopped) << stopped.error().to_string();
    }
    EXPECT_EQ(logs.count(warning), 1u);
  }
}

// The input starts at the asked 16000 Hz and then verifies 48000 Hz. Two chunks are sent because
// the change must be logged when it is found and not again for the next chunk.
TEST(AudioThread, TakesOverADifferentVerifiedRateOnce) {
  LogCapture logs;
  AudioServiceHarness h;
  h.system->verified_rate = 48000;
  ASSERT_EQ(reply_text(h.start(CaptureMode::Mixed)), "ok");
  publish(h, chunk_of(std::vector<std::int16_t>(100, 0), 0.1f));
  publish(h, chunk_of(std::vector<std::int16_t>(100, 0), 0.1f));
  EXPECT_EQ(logs.count("System audio actual rate 48000Hz differs from requested 16000Hz! Updating resampler."), 1u);
  std::lock_guard lock(h.system->mu);
  EXPECT_EQ(h.system->reads.back(), 301u + 48000u) << "reads follow the verified rate";
}

TEST(AudioThread, AVerifiedRateEqualToTheRequestedOneChangesNothing) {
  LogCapture logs;
  AudioServiceHarness h;
  h.system->verified_rate = 16000;
  ASSERT_EQ(reply_text(h.start(CaptureMode::Mixed)), "ok");
  publish(h, chunk_of(std::vector<std::int16_t>(100, 0), 0.1f));
  // Looks for a fragment instead of the full line, so that a warning with other figures would be
  // caught as well.
  for (const auto& m : logs.messages()) EXPECT_EQ(m.find("actual rate"), std::string::npos) << m;
  std::lock_guard lock(h.system->mu);
  // At equal rates a chunk needs just its own 100 samples, with no ratio and no extra sample, plus
  // one second of 16000.
  EXPECT_EQ(h.system->reads.back(), 100u + 16000u);
}

// A retry depends on the error's kind and happens once: with two scripted `gone` errors the second
// is returned. Making the new engine may itself fail, and then a preferred device gives way to the
// default input for one more attempt.
TEST(AudioThread, TransientStartFailuresAreRetriedOnceWithANewEngine) {
  const Error gone = Error::audio_device_unavailable("Input device no longer available");
  const struct {
    const char* name;
    std::optional<std::string> device;
    // Both lists are consumed in order, and nullopt means success. With creates {nullopt, host
    // down} and starts {gone}, the first engine is made, its start fails, and the replacement
    // cannot be created.
    std::vector<std::optional<Error>> creates, starts;
    std::string expect;
    // Counts attempts, including those that fail. In the default input cases the three are the
    // first engine, the preferred device again and the default input.
    std::size_t engines_created;
    std::vector<std::string> logged;
  } cases[] = {
      {"second_start_succeeds", std::nullopt, {}, {gone}, "ok", 2,
       {"Audio engine start failed with transient device error. Reinitializing engine and retrying once: Audio error: "
        "Input device no longer available",
        "Recording started (source: Mixed)"}},
      {"second_start_fails_too", std::nullopt, {}, {gone, gone}, "Audio error: Input device no longer available", 2,
       {"Failed to start recording: Audio error: Input device no longer available"}},
      {"not_transient_is_not_retried", std::nullopt, {}, {Error::audio("Device is busy")}, "Audio error: Device is busy",
       1, {"Failed to start recording: Audio error: Device is busy"}},
      {"gone_in_other_words_is_retried", std::nullopt, {}, {Error::audio_device_unavailable("USB Mic was unplugged")},
       "ok", 2,
       {"Audio engine start failed with transient device error. Reinitializing engine and retrying once: Audio error: "
        "USB Mic was unplugged"}},
      {"device_words_alone_are_not_retried", std::nullopt, {}, {Error::audio("Input device no longer available")},
       "Audio error: Input device no longer available", 1,
       {"Failed to start recording: Audio error: Input device no longer available"}},
      {"reinit_fails_without_preferred_device", std::nullopt, {std::nullopt, Error::audio("host down")}, {gone},
       "Audio error: host down", 2,
       {"Failed to reinitialize audio engine after transient device error: Audio error: host down",
        "Failed to start recording: Audio error: host down"}},
      {"reinit_falls_back_to_default_input", "USB Mic", {std::nullopt, Error::audio("USB Mic unplugged")}, {gone},
       "ok", 3,
       {"Reinitialize with preferred input failed after transient error. Retrying with system default input: Audio "
        "error: USB Mic unplugged"}},
      {"reinit_default_input_fails_too", "USB Mic",
       {std::nullopt, Error::audio("USB Mic unplugged"), Error::audio("nothing left")}, {gone},
       "Audio error: nothing left", 3,
       {"Failed to reinitialize audio engine with default input after transient device error: Audio error: nothing "
        "left"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture logs;
    AudioServiceHarness h(c.device);
    h.engine->create_results.assign(c.creates.begin(), c.creates.end());
    h.engine->start_results.assign(c.starts.begin(), c.starts.end());
    EXPECT_EQ(reply_text(h.start(CaptureMode::Mixed)), c.expect);
    EXPECT_EQ(h.engine->created.size(), c.engines_created);
    for (const auto& line : c.logged) EXPECT_TRUE(logs.has(line)) << line;
    if (c.expect != "ok") {
      // The cases run in Mixed mode so that there is system audio to tear down. A single stop also
      // shows that the retry does not stop it a second time.
      EXPECT_EQ(h.system->stops, 1) << "a failed start tears the system audio down";
      EXPECT_FALSE(h.service->capture_in_progress());
    }
  }
}

// Falling back needs both a preferred device and an error of the unavailable kind. Without a
// preferred device the first attempt already asked for the default input, so there is nothing else
// to try.
TEST(AudioThread, EngineCreationFallsBackToTheDefaultInputOnceForATransientError) {
  const Error unavailable = Error::audio_device_unavailable("Device unavailable: USB Mic");
  const struct {
    const char* name;
    std::optional<std::string> device;
    std::vector<std::optional<Error>> creates;
    std::string expect;
    std::vector<std::optional<std::string>> asked_devices;
    std::string logged;
  } cases[] = {
      {"falls_back", "USB Mic", {unavailable}, "ok", {"USB Mic", std::nullopt},
       "Preferred input device is unavailable. Retrying audio engine creation with system default input."},
      {"fallback_fails", "USB Mic", {unavailable, Error::audio("no input at all")}, "Audio error: no input at all",
       {"USB Mic", std::nullopt},
       "Failed to create audio engine with default input after fallback: Audio error: no input at all"},
      {"no_preferred_device_no_fallback", std::nullopt, {unavailable}, "Audio error: Device unavailable: USB Mic",
       {std::nullopt}, "Failed to create audio engine: Audio error: Device unavailable: USB Mic"},
      {"not_transient_no_fallback", "USB Mic", {Error::audio("bad config")}, "Audio error: bad config", {"USB Mic"},
       "Failed to create audio engine: Audio error: bad config"},
      {"device_words_alone_no_fallback", "USB Mic", {Error::audio("Device unavailable: USB Mic")},
       "Audio error: Device unavailable: USB Mic", {"USB Mic"},
       "Failed to create audio engine: Audio error: Device unavailable: USB Mic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture logs;
    AudioServiceHarness h(c.device);
    h.engine->create_results.assign(c.creates.begin(), c.creates.end());
    EXPECT_EQ(reply_text(h.start()), c.expect);
    // Comparing the names in order proves more than a count: the preferred device is asked first,
    // and nullopt, the default input, comes second.
    std::vector<std::optional<std::string>> asked;
    for (const auto& config : h.engine->created) asked.push_back(config.device_name);
    EXPECT_EQ(asked, c.asked_devices);
    EXPECT_TRUE(logs.has(c.logged)) << c.logged;
  }
}

// Both kinds print with the same "Audio error: " prefix, so the text cannot tell them apart. An
// unavailable error counts even with an empty message, while a plain audio error does not,
// whatever it says.
TEST(IsTransientDeviceError, DecidesByTheKindNeverByTheWords) {
  const struct {
    const char* name;
    Error error;
    bool transient;
  } cases[] = {
      {"device_gone_in_other_words", Error::audio_device_unavailable("USB Mic was unplugged"), true},
      {"device_gone_without_words", Error::audio_device_unavailable(""), true},
      {"plain_audio_error_with_device_words", Error::audio("device no longer available: mic"), false},
      {"other_kind_with_device_words", Error::io_message("No input device available"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_transient_device_error(c.error), c.transient);
  }
}

TEST(AudioThread, PrewarmKeepsItsEngineUntilTheNextStart) {
  LogCapture logs;
  AudioServiceHarness h;
  // Differs from the script's default of 16000, so the answer below must come from the engine's
  // own config.
  h.engine->sample_rate = 48000;
  // Zero is a successful answer that means no engine exists yet, not an error.
  EXPECT_EQ(*h.service->sample_rate(), 0u);
  EXPECT_EQ(*h.service->prewarm(), true);
  EXPECT_EQ(*h.service->sample_rate(), 48000u);
  EXPECT_EQ(*h.service->prewarm(), true);
  EXPECT_EQ(h.engine->created.size(), 1u) << "the second prewarm reuses the engine";
  // The engine is reused, but each prewarm still reaches it.
  EXPECT_EQ(h.engine->prewarms, 2);
  EXPECT_EQ(logs.count("Audio input prewarm complete hold_ms=180"), 2u);
  ASSERT_EQ(reply_text(h.start()), "ok");
  EXPECT_EQ(h.engine->created.size(), 2u) << "a start always creates its own engine";
  // The start's engine replaces the prewarmed one, which must be destroyed and not kept beside it.
  EXPECT_EQ(h.engine->live_engines, 1);
}

// The two blocks fail at different steps, first the creation and then the prewarm of an engine
// already made. Each has its own log capture, so a line from one cannot satisfy the other.
TEST(AudioThread, PrewarmFailuresAreAnsweredAndLogged) {
  {
    LogCapture logs;
    AudioServiceHarness h;
    h.engine->create_results.push_back(Error::audio("no host"));
    EXPECT_EQ(reply_text(h.service->prewarm_input()), "Audio error: no host");
    EXPECT_TRUE(logs.has("Audio prewarm skipped: failed to create audio engine: Audio error: no host"));
  }
  {
    LogCapture logs;
    AudioServiceHarness h;
    h.engine->prewarm_error = Error::audio("stream refused");
    EXPECT_EQ(reply_text(h.service->prewarm_input()), "Audio error: stream refused");
    EXPECT_TRUE(logs.has("Audio prewarm failed: Audio error: stream refused"));
  }
}

TEST(AudioThread, StopHandsBackTheRecordingAndItsFinalizedSidecar) {
  LogCapture logs;
  AudioServiceHarness h;
  ASSERT_EQ(reply_text(h.start()), "ok");
  publish(h, chunk_of({1, 2}, 0.5f));
  auto guard = h.service->begin_recording_operation("stop");
  ASSERT_TRUE(guard);
  auto result = h.service->stop();
  ASSERT_TRUE(result) << result.error().to_string();
  EXPECT_EQ(result->wav_path, h.engine->last_wav.string());
  EXPECT_EQ(result->duration_ms, 1200u);
  // The count comes from the fake engine's result, which reports 4 samples whatever was sent; the
  // two samples published above do not enter it.
  EXPECT_EQ(result->samples_written, 4u);
  EXPECT_EQ(result->speech_ratio, 0.5f);
  ASSERT_TRUE(result->recovery_manifest_path);
  EXPECT_TRUE(std::filesystem::exists(*result->recovery_manifest_path));
  // The in-flight sidecar has given way to the finalized one, so exactly one of the two kinds
  // exists.
  EXPECT_EQ(h.sidecars(".recovery.json"), 1u);
  EXPECT_EQ(h.sidecars(".recovery.inflight.json"), 0u);
  EXPECT_TRUE(result->captured_at.has_value());
  EXPECT_TRUE(logs.has("Recording stopped: \"" + h.engine->last_wav.string() + "\""));
  EXPECT_FALSE(h.service->capture_active());
  // The claim in `guard` is still held here, so finalizing() ends with the stop itself and not
  // with the release of the slot.
  EXPECT_FALSE(h.service->finalizing());
  EXPECT_EQ(h.service->level(), 0.0f);
  EXPECT_FALSE(h.service->chunks().borrow().has_value()) << "the latest value is emptied";
  // The finalized sidecar outlives the stop until the caller confirms that the recording is
  // stored. Removing it earlier would leave a crash in between without a recovery record.
  EXPECT_TRUE(result->acknowledge_persisted());
  EXPECT_EQ(h.sidecars(".recovery.json"), 0u);
  EXPECT_EQ(reply_text(h.service->cancel_claimed()), "Audio error: No cancellable recording");
}

TEST(AudioThread, AFailedStopKeepsTheAudioForStartupRecoveryAndDropsTheEngine) {
  LogCapture logs;
  AudioServiceHarness h;
  ASSERT_EQ(reply_text(h.start()), "ok");
  // The fake returns this error before it writes any audio, so the file found below is the one
  // reserved at the start.
  h.engine->stop_error = Error::audio("disk full");
  auto result = h.service->stop();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "Audio error: disk full");
  EXPECT_TRUE(logs.has("Failed to finalize recording; audio retained for startup recovery: Audio error: disk full"));
  // The sidecar stays in its in-flight form, because a failed stop has no finished recording to
  // describe.
  EXPECT_EQ(h.sidecars(".recovery.inflight.json"), 1u);
  EXPECT_TRUE(std::filesystem::exists(h.engine->last_wav));
  // Unlike a successful stop, which keeps its engine, a failed one discards it, and the sample
  // rate falls back to 0.
  EXPECT_EQ(h.engine->live_engines, 0);
  EXPECT_EQ(*h.service->sample_rate(), 0u);
}

TEST(AudioThread, CancelDiscardsTheRecordingAndItsSidecar) {
  LogCapture logs;
  AudioServiceHarness h;
  ASSERT_EQ(reply_text(h.start(CaptureMode::Mixed)), "ok");
  // Checked before the cancel, so that the zero afterwards proves a removal and not a sidecar that
  // was missing from the start.
  ASSERT_EQ(h.sidecars(".recovery.inflight.json"), 1u);
  EXPECT_EQ(reply_text(h.service->cancel()), "ok");
  EXPECT_EQ(h.sidecars(".recovery.inflight.json"), 0u);
  // The fake engine's cancel() deletes the WAV, while the sidecar is removed outside the engine.
  EXPECT_FALSE(std::filesystem::exists(h.engine->last_wav));
  EXPECT_EQ(h.engine->cancels, 1);
  EXPECT_EQ(h.system->stops, 1);
  EXPECT_TRUE(logs.has("Recording cancelled (discarded)"));
  EXPECT_FALSE(h.service->capture_in_progress());
  EXPECT_EQ(h.engine->live_engines, 1) << "the engine stays";
}

TEST(AudioServiceDrop, SecuresALiveCaptureForTheNextLaunch) {
  LogCapture logs;
  AudioServiceHarness h;
  ASSERT_EQ(reply_text(h.start(CaptureMode::Mixed)), "ok");
  // Drops the test's reference to the service. The thread's exit line is expected right
  // afterwards, so the destructor has to wait for the thread to end.
  h.service.reset();
  EXPECT_EQ(h.sidecars(".recovery.json"), 1u);
  EXPECT_EQ(h.sidecars(".recovery.inflight.json"), 0u);
  EXPECT_EQ(h.system->stops, 1);
  const auto messages = logs.messages();
  // The order matters: the recording is secured before the thread reports its shutdown, and the
  // exit line comes last.
  const std::vector<std::string> tail(messages.end() - 3, messages.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "Active recording secured for owner-scoped recovery at next launch duration_ms=1200 source=voice-note",
                      "Audio thread shut down", "Audio thread exited"}));
}

TEST(AudioServiceDrop, ReportsAFailedThread) {
  LogCapture logs;
  AudioServiceHarness h;
  h.engine->throw_on_create = true;
  // The thread dies while this command is pending, so its caller learns of a crash. The next
  // command finds no thread and gets the other message.
  EXPECT_EQ(reply_text(h.service->prewarm_input()), "Audio error: Audio thread crashed");
  EXPECT_EQ(reply_text(h.service->prewarm_input()), "Audio error: Audio thread not running");
  // The failure is reported once more when the service is destroyed and the thread's end is
  // collected.
  h.service.reset();
  EXPECT_TRUE(logs.has("Audio thread panicked during shutdown"));
}

// The thread's loop run on the test's thread: commands queued behind a shutdown are never answered.
TEST(AudioThreadMain, CommandsQueuedBehindAShutdownGetNoAnswer) {
  LogCapture logs;
  orlix::testing::TempDir dir;
  auto script = std::make_shared<FakeEngineScript>();
  auto inbox = std::make_shared<AudioInbox>();
  AudioSharedCells cells;
  auto [publisher, rx] = contracts::watch_channel<std::optional<audio::CaptureChunk>>(std::nullopt);
  auto [start_tx, start_rx] = one_shot<Status>();
  auto [stop_tx, stop_rx] = one_shot<Result<audio::RecordingResultDto>>();
  audio::RecoveryContext context{"user_1", "dictation", std::chrono::time_point_cast<std::chrono::nanoseconds>(
                                                            std::chrono::system_clock::now())};
  // The three commands are queued before the loop runs, so their order is fixed and no second
  // thread is needed. The loop returns at the shutdown and leaves the stop unhandled.
  ASSERT_TRUE(inbox->send(StartCommand{context, CaptureMode::MicOnly, std::move(start_tx)}));
  ASSERT_TRUE(inbox->send(ShutdownCommand{}));
  ASSERT_TRUE(inbox->send(StopCommand{std::move(stop_tx)}));
  audio_thread_main(inbox, publisher, cells, {.engines = std::make_shared<FakeEngineFactory>(script),
                                               .config = {},
                                               .recordings_dir = dir.path()});
  // The queued stop still owns the sending end of `stop_rx`; closing the inbox before the waits
  // lets that wait end without a value.
  inbox->close();
  EXPECT_TRUE(start_rx.wait().value());
  EXPECT_FALSE(stop_rx.wait().has_value()) << "the caller sees the thread as crashed";
  EXPECT_FALSE(cells.capture_active.load());
  EXPECT_TRUE(logs.has("Active recording secured for owner-scoped recovery at next launch duration_ms=1200 source=dictation"));
}

TEST(AudioThreadMain, ShutdownWithoutALeaseKeepsTheWavAndSaysSo) {
  LogCapture logs;
  orlix::testing::TempDir dir;
  auto script = std::make_shared<FakeEngineScript>();
  auto inbox = std::make_shared<AudioInbox>();
  AudioSharedCells cells;
  auto [publisher, rx] = contracts::watch_channel<std::optional<audio::CaptureChunk>>(std::nullopt);
  auto [start_tx, start_rx] = one_shot<Status>();
  // Without a recovery context the fake engine takes no lease, so the shutdown finds a finished
  // WAV with no owner to file it under. It must then keep the file and log its path.
  ASSERT_TRUE(inbox->send(StartCommand{std::nullopt, CaptureMode::MicOnly, std::move(start_tx)}));
  ASSERT_TRUE(inbox->send(ShutdownCommand{}));
  audio_thread_main(inbox, publisher, cells, {.engines = std::make_shared<FakeEngineFactory>(script),
                                               .config = {},
                                               .recordings_dir = dir.path()});
  EXPECT_TRUE(start_rx.wait().value());
  EXPECT_TRUE(logs.has("Finalized recording has no immutable owner binding; retaining private WAV for manual "
                       "recovery audio_path=" + script->last_wav.string()));
  EXPECT_TRUE(std::filesystem::exists(script->last_wav));
}

}  // namespace
}  // namespace orlix::audio_service::testing
