/*
 * Drives AudioEngine through recordings on a fake device host and compares what comes out on each
 * side: broadcast chunks, the WAV file, recovery files, engine state and log lines. The usual path
 * is engine(), start_capture(), deliver() on the host's last stream, then stop() or cancel().
 * Sample blocks come from pattern_block() when the exact order matters and from tone_block() when
 * loudness matters. The log capture is shared by the tests, so they take a mark just before the
 * step under test and read only the lines after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "orlix/audio/engine/audio_engine.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/recovery/recovery_files.h"
#include "orlix/audio/testing/captured_log.h"
#include "orlix/audio/testing/fake_audio_device_host.h"
#include "orlix/audio/vad/voice_activity_detector.h"
#include "orlix/core/quoted.h"
#include "orlix/audio/testing/wav_samples.h"

namespace orlix::audio::testing {
namespace {

constexpr std::string_view kEngineTarget = "orlix_audio::engine";

// The fixed time keeps the context identical from run to run. Starts given this context also take
// a recovery lease, while starts given std::nullopt record without one.
RecoveryContext recovery_context() { return {"auth:issuer:subject", "voice-note", at("2026-01-16T03:15:02.123Z")}; }

// Makes a 200 Hz sine at 16000 samples per second, so one period is 80 samples and a 1600-sample
// block holds 20 whole periods. With amplitude 0.5 the peak is 16383, loud enough for the detector
// to call the chunk speech.
std::vector<std::int16_t> tone_block(std::size_t n, double amplitude = 0.5) {
  std::vector<std::int16_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::int16_t>(amplitude * 32767.0 * std::sin(2.0 * M_PI * 200.0 * static_cast<double>(i) / 16000.0));
  }
  return out;
}

// Empties the receiver without blocking. A Lagged status means that older chunks were lost but
// newer ones may still be waiting, so the loop goes on; any other status without a value, such as
// Closed, ends it. Callers that expect an exact count would therefore see a lag as missing chunks.
std::vector<CaptureChunk> drain(BroadcastReceiver<CaptureChunk>& rx) {
  std::vector<CaptureChunk> out;
  for (;;) {
    auto got = rx.try_recv();
    if (got.status == BroadcastReceiver<CaptureChunk>::Status::Value) {
      out.push_back(std::move(*got.value));
    } else if (got.status != BroadcastReceiver<CaptureChunk>::Status::Lagged) {
      return out;
    }
  }
}

// Filtering by extension keeps the recovery directory, which lives inside the recordings folder,
// out of the counts.
std::vector<std::string> wav_files_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& name : names_in(dir)) {
    if (name.ends_with(".wav")) out.push_back(name);
  }
  return out;
}

// Holds one fake microphone as the default input and a temporary folder for the output. Engines
// are locals of the test bodies, so they are destroyed before the host and the folder that they
// work with.
class AudioEngineCaptureTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(captured_log().installed());
    // The two ranges let the requested channel count pick the format: a mono request opens an I16
    // stream and a stereo request opens F32. Tests must deliver blocks of the matching sample
    // type. The 48000 Hz default is not what gets opened, because both ranges already contain
    // 16000 Hz.
    mic_ = host_.add_device({.name = "Mic",
                             .ranges = {{1, 8000, 48000, SampleFormat::I16}, {2, 8000, 48000, SampleFormat::F32}},
                             .default_config = DefaultInputConfig{1, 48000, SampleFormat::I16}});
    host_.set_default_input(mic_);
  }

  // Passes the current value of recordings_, so a test that wants another folder has to assign it
  // before calling this. A failed create is reported with its error text and yields null.
  std::unique_ptr<AudioEngine> engine(AudioConfig config = {}) {
    auto made = AudioEngine::create(host_, config, recordings_);
    EXPECT_TRUE(made.has_value()) << made.error().to_string();
    return made ? std::move(*made) : nullptr;
  }

  std::vector<std::string> recovery_files() const { return names_in(recordings_ / std::string(kRecoveryDirName)); }

  FakeAudioDeviceHost host_;
  std::shared_ptr<FakeAudioDevice> mic_;
  TempDir tmp_;
  // Built from tmp_, which must stay declared above it because members are initialised in
  // declaration order. The fixture names this folder but does not create it.
  fs::path recordings_ = tmp_.path() / "recordings";
};

// Blocks of 512 do not divide a chunk of 1600 samples, so each chunk ends in the middle of a
// block. This shows that the cut happens inside the call that brings enough samples, and that the
// surplus is carried into the next chunk.
TEST_F(AudioEngineCaptureTest, CutsChunksOnTheBlockThatCompletesThemWithItsFrameCount) {
  auto eng = engine();
  auto started = eng->start_capture(std::nullopt);
  ASSERT_TRUE(started.has_value()) << started.error().to_string();
  EXPECT_EQ(eng->capture_state(), CaptureState::Recording);
  EXPECT_TRUE(eng->started_at().has_value());
  auto stream = host_.last_stream();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->config(), (StreamConfig{16000, 1}));
  EXPECT_EQ(stream->format(), SampleFormat::I16);

  std::vector<int> cut_on_block;
  std::vector<CaptureChunk> chunks;
  for (int block = 1; block <= 13; ++block) {
    ASSERT_TRUE(stream->deliver(pattern_block(static_cast<std::uint64_t>(block - 1) * 512, 512)));
    // Draining after each block ties a chunk to the block that completed it. Four blocks give 2048
    // samples, the first total to reach 1600; blocks 7, 10 and 13 are the first to reach 3200,
    // 4800 and 6400.
    for (auto& chunk : drain(started->chunks)) {
      cut_on_block.push_back(block);
      chunks.push_back(std::move(chunk));
    }
  }
  EXPECT_EQ(cut_on_block, (std::vector<int>{4, 7, 10, 13}));
  ASSERT_EQ(chunks.size(), 4u);
  // A timestamp counts all frames received up to the end of the completing block, not up to the
  // end of the chunk. The first chunk gets 2048 * 1000 / 16000 = 128 ms, although its own samples
  // end at 100 ms; the others get 224, 320 and 416 ms.
  const std::uint64_t stamps[] = {2048 * 1000 / 16000, 3584 * 1000 / 16000, 5120 * 1000 / 16000, 6656 * 1000 / 16000};
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(chunks[k].timestamp_ms, stamps[k]);
    EXPECT_EQ(chunks[k].samples, pattern_block(k * 1600, 1600));
    // The level of a scored chunk is the detector's RMS of that chunk, not of the block it completed in.
    VoiceActivityDetector vad(0.3f);
    // A new detector for each chunk starts without history, and detect() has to run before
    // last_rms() has a value for these samples.
    vad.detect(chunks[k].samples);
    EXPECT_EQ(chunks[k].level, vad.last_rms());
  }
  // The four chunks cover 6400 samples. The remaining 256 are in no chunk, yet they count as
  // captured and must also be in the WAV.
  EXPECT_EQ(eng->frames_captured(), 6656u);

  auto result = eng->stop();
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_TRUE(stream->closed());
  EXPECT_EQ(result->samples_written, 6656u);
  EXPECT_EQ(result->duration_ms, 416u);
  EXPECT_EQ(result->overrun_samples, 0u);
  EXPECT_EQ(wav_samples(result->path), pattern_block(0, 6656));
  auto info = read_wav_info(result->path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->channels, 1);
  EXPECT_EQ(info->sample_rate_hz, 16000u);
  // The sender went with the stream.
  EXPECT_EQ(started->chunks.try_recv().status, BroadcastReceiver<CaptureChunk>::Status::Closed);
}

TEST_F(AudioEngineCaptureTest, WithoutSubscriberChunksVanishAndTheWavIsComplete) {
  auto eng = engine();
  {
    // The result owns the chunk receiver, so leaving this scope drops the only subscriber before
    // the first block arrives. Sending to nobody must not end the capture or cost the file any
    // samples.
    auto started = eng->start_capture(std::nullopt);
    ASSERT_TRUE(started.has_value());
  }
  for (int block = 0; block < 10; ++block) host_.last_stream()->deliver(pattern_block(block * 1000, 1000));
  auto result = eng->stop();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(wav_samples(result->path), pattern_block(0, 10000));
}

TEST_F(AudioEngineCaptureTest, StopReportsDurationAndSpeechRatio) {
  // Three loud chunks and seven silent ones: the silent ones score below 0.3 with no level, so 30% speech.
  auto eng = engine();
  auto started = eng->start_capture(std::nullopt);
  ASSERT_TRUE(started.has_value());
  auto stream = host_.last_stream();
  for (int i = 0; i < 3; ++i) stream->deliver(tone_block(1600));
  for (int i = 0; i < 7; ++i) stream->deliver(std::vector<std::int16_t>(1600, 0));
  const auto chunks = drain(started->chunks);
  ASSERT_EQ(chunks.size(), 10u);
  EXPECT_TRUE(chunks[0].is_speech);
  EXPECT_FALSE(chunks[9].is_speech);
  EXPECT_EQ(chunks[9].level, 0.0f);
  // Speech is counted in samples of whole speech chunks: 3 * 1600 = 4800. Over the 16000 samples
  // written this gives the ratio 0.3 checked after the stop.
  EXPECT_EQ(eng->speech_samples(), 4800u);

  const auto mark = captured_log().mark();
  auto result = eng->stop();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->samples_written, 16000u);
  EXPECT_EQ(result->duration_ms, 1000u);
  EXPECT_FLOAT_EQ(result->speech_ratio, 0.3f);
  EXPECT_TRUE(captured_log().contains_since(
      mark, "INFO Recording saved: " + text::quoted(result->path) + ", duration: 1000ms, speech ratio: 30.0%",
      kEngineTarget))
      << ::testing::PrintToString(captured_log().texts_since(mark, kEngineTarget));

  // The stop left the engine idle with fresh statistics.
  EXPECT_EQ(eng->capture_state(), CaptureState::Idle);
  EXPECT_FALSE(eng->has_stream());
  EXPECT_FALSE(eng->has_durable_writer());
  EXPECT_EQ(eng->speech_samples(), 0u);
  EXPECT_EQ(eng->level(), 0.0f);
}

// samples_written counts interleaved samples, while the duration needs frames. For stereo, 32000
// samples are 16000 frames and so 1000 ms; the same count in mono lasts 2000 ms.
TEST_F(AudioEngineCaptureTest, DurationCountsFramesOfTheLogicalChannels) {
  struct Case {
    std::string name;
    std::uint16_t channels;
    std::size_t samples;
    std::uint64_t duration_ms;
  };
  const Case cases[] = {
      {"mono", 1, 32000, 2000},
      {"stereo", 2, 32000, 1000},
      {"nothing_written", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto eng = engine({.channels = c.channels, .vad_enabled = false});
    auto started = eng->start_capture(std::nullopt);
    ASSERT_TRUE(started.has_value());
    auto stream = host_.last_stream();
    if (c.samples > 0) {
      if (c.channels == 2) {
        stream->deliver(std::vector<float>(c.samples, 0.25f));
      } else {
        stream->deliver(std::vector<std::int16_t>(c.samples, 100));
      }
    }
    const auto mark = captured_log().mark();
    auto result = eng->stop();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->samples_written, c.samples);
    EXPECT_EQ(result->duration_ms, c.duration_ms);
    // With detection off all audio counts as speech, which gives 1. An empty recording must report
    // 0 instead of dividing zero by zero.
    EXPECT_EQ(result->speech_ratio, c.samples > 0 ? 1.0f : 0.0f);
    EXPECT_EQ(read_wav_info(result->path)->channels, c.channels);
    if (c.samples == 0) {
      EXPECT_TRUE(captured_log().contains_since(
          mark, "INFO Recording saved: " + text::quoted(result->path) + ", duration: 0ms, speech ratio: 0.0%"));
    }
  }
}

TEST_F(AudioEngineCaptureTest, StereoDeviceIsDownmixedToMono) {
  // The script has to change before engine() is called, because the stream configuration is
  // already chosen when the engine is created; the check on stream_config() comes before any
  // start.
  mic_->update([](FakeDeviceScript& s) {
    s.ranges = {{2, 8000, 48000, SampleFormat::F32}};
    s.default_config = DefaultInputConfig{2, 16000, SampleFormat::F32};
  });
  auto eng = engine({.vad_enabled = false});
  EXPECT_EQ(eng->stream_config(), (StreamConfig{16000, 2}));
  auto started = eng->start_capture(std::nullopt);
  ASSERT_TRUE(started.has_value());
  std::vector<float> frames;
  // Each pass adds one stereo frame. Equal halves average to 0.5, which becomes 0.5 * 32767 =
  // 16383.5 and is cut to 16383; opposite halves cancel to 0. The 3200 floats thus become 1600
  // mono samples, exactly one chunk.
  for (int i = 0; i < 1600; ++i) {
    frames.push_back(0.5f);
    frames.push_back(i % 2 == 0 ? 0.5f : -0.5f);
  }
  host_.last_stream()->deliver(frames);
  const auto chunks = drain(started->chunks);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].samples[0], 16383);
  EXPECT_EQ(chunks[0].samples[1], 0);
  auto result = eng->stop();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->samples_written, 1600u);
  EXPECT_EQ(result->duration_ms, 100u);
}

TEST_F(AudioEngineCaptureTest, WithDetectionOffEveryChunkIsSpeechAtTheBlockLevel) {
  auto eng = engine({.vad_enabled = false});
  auto started = eng->start_capture(std::nullopt);
  ASSERT_TRUE(started.has_value());
  auto stream = host_.last_stream();
  // The chunks complete in the blocks of 3277 and 6554: each takes the level of that block.
  stream->deliver(std::vector<std::int16_t>(800, 0));
  stream->deliver(std::vector<std::int16_t>(800, 3277));
  stream->deliver(std::vector<std::int16_t>(1600, 6554));
  const auto chunks = drain(started->chunks);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_TRUE(chunks[0].is_speech);
  EXPECT_TRUE(chunks[1].is_speech);
  // The first chunk is half silence and half 3277, so a level taken over the chunk itself would
  // come out lower. The expected value of about 0.1 is that of the second block alone.
  EXPECT_NEAR(chunks[0].level, 3277.0f / 32767.0f, 1e-5f);
  EXPECT_NEAR(chunks[1].level, 6554.0f / 32767.0f, 1e-5f);
  EXPECT_EQ(eng->speech_samples(), 3200u);
}

TEST_F(AudioEngineCaptureTest, PausedBlocksLeaveNoTrace) {
  auto eng = engine();
  auto started = eng->start_capture(std::nullopt);
  ASSERT_TRUE(started.has_value());
  auto stream = host_.last_stream();
  stream->deliver(pattern_block(0, 1000));
  // Remembered so that the louder blocks sent during the pause can be shown not to move it.
  const float level = eng->level();
  EXPECT_GT(level, 0.0f);

  const auto mark = captured_log().mark();
  eng->pause();
  EXPECT_EQ(eng->capture_state(), CaptureState::Paused);
  EXPECT_TRUE(eng->is_paused());
  // These 8000 samples would be enough for five chunks if they were let through. Neither the
  // level, the frame count nor the receiver may react to them.
  for (int i = 0; i < 5; ++i) stream->deliver(tone_block(1600, 0.9));
  EXPECT_EQ(eng->level(), level);
  EXPECT_EQ(eng->frames_captured(), 1000u);
  EXPECT_TRUE(drain(started->chunks).empty());

  eng->resume();
  EXPECT_EQ(eng->capture_state(), CaptureState::Recording);
  EXPECT_FALSE(eng->is_paused());
  // Continues the pattern at sample 1000, where the first block ended. The WAV can then be
  // compared with one unbroken run of 2000 samples, which also shows that the pause adds no gap:
  // 2000 / 16 = 125 ms.
  stream->deliver(pattern_block(1000, 1000));
  // Compares the whole list of engine lines since the mark, so a dropped block that logged
  // something would fail here too.
  EXPECT_EQ(captured_log().texts_since(mark, kEngineTarget),
            (std::vector<std::string>{"INFO Recording paused", "INFO Recording resumed"}));

  auto result = eng->stop();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(wav_samples(result->path), pattern_block(0, 2000));
  EXPECT_EQ(result->duration_ms, 125u);
  EXPECT_FALSE(eng->is_paused());
}

TEST_F(AudioEngineCaptureTest, CancelDiscardsTheWavAndResetsTheEngine) {
  auto eng = engine();
  auto started = eng->start_capture(std::nullopt);
  ASSERT_TRUE(started.has_value());
  auto stream = host_.last_stream();
  stream->deliver(tone_block(3200));
  // Cancelling from the paused state checks that the pause flag is cleared as well; if it stayed
  // set, the next recording would begin by dropping its blocks.
  eng->pause();
  // Shows that the WAV already exists while recording; without this, the empty listing after the
  // cancel would prove nothing.
  ASSERT_EQ(wav_files_in(recordings_).size(), 1u);

  const auto mark = captured_log().mark();
  eng->cancel();
  EXPECT_TRUE(wav_files_in(recordings_).empty());
  EXPECT_TRUE(stream->closed());
  EXPECT_EQ(eng->capture_state(), CaptureState::Idle);
  EXPECT_FALSE(eng->is_paused());
  EXPECT_EQ(eng->speech_samples(), 0u);
  EXPECT_EQ(eng->level(), 0.0f);
  EXPECT_EQ(captured_log().texts_since(mark, kEngineTarget),
            (std::vector<std::string>{"INFO Recording cancelled (discarded)"}));

  // After a cancel there is no writer left to finalize, so stop() returns an error value and not
  // an empty result.
  auto stopped = eng->stop();
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().to_string(), "Audio error: No durable recording writer is active");

  // The engine records again afterwards.
  auto again = eng->start_capture(std::nullopt);
  ASSERT_TRUE(again.has_value());
  host_.last_stream()->deliver(pattern_block(0, 800));
  auto result = eng->stop();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(wav_samples(result->path), pattern_block(0, 800));
}

TEST_F(AudioEngineCaptureTest, StartWithContextHoldsTheRecoveryLease) {
  auto eng = engine();
  auto started = eng->start_capture(recovery_context());
  ASSERT_TRUE(started.has_value());
  ASSERT_TRUE(started->lease.has_value());
  EXPECT_TRUE(started->lease->holds_file());
  EXPECT_TRUE(fs::exists(started->lease->inflight_path()));
  EXPECT_EQ(wav_files_in(recordings_), (std::vector<std::string>{started->lease->wav_path().filename().string()}));
  // Cancelling removes the engine's WAV, but the lease belongs to the caller, who discards it in a
  // separate step. It is moved into the call, so started->lease must not be used afterwards.
  eng->cancel();
  discard_capture_recovery(std::move(*started->lease));
  EXPECT_TRUE(recovery_files().empty());
}

// The rows fail at different depths: at building the stream, at starting it, at sizing the chunks
// and at creating the recovery folder. Whatever was set up before the failing step has to be
// undone, which the common checks at the end of the loop verify.
TEST_F(AudioEngineCaptureTest, FailedStartsRemoveTheWavAndDiscardTheLease) {
  struct Case {
    std::string name;
    std::function<void(AudioEngineCaptureTest&)> arrange;
    AudioConfig config;
    std::string error;  // display text, or its beginning when it ends with "*"
    std::string log;    // a line the engine must have logged, if any
  };
  const Case cases[] = {
      {"build_fails", [](auto& t) { t.mic_->update([](auto& s) { s.build_error = "device vanished"; }); }, {},
       "Audio error: Failed to build stream: device vanished"},
      {"play_fails", [](auto& t) { t.mic_->update([](auto& s) { s.play_error = "device no longer available"; }); },
       {}, "Audio error: Failed to start stream: device no longer available"},
      {"chunk_holds_no_samples", [](auto&) {}, {.chunk_duration_ms = 0},
       "Audio error: Chunk duration holds no audio samples"},
      {"recovery_folder_blocked",
       [](auto& t) {
         fs::create_directories(t.recordings_);
         write_text(t.recordings_ / std::string(kRecoveryDirName), "not a folder");
       },
       {}, "IO error: Failed to create recovery directory: *"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    recordings_ = fresh.path() / "recordings";
    // The microphone is shared by all rows, so errors scripted by an earlier row have to be
    // cleared first.
    mic_->update([](FakeDeviceScript& s) {
      s.build_error.reset();
      s.play_error.reset();
    });
    auto eng = engine(c.config);
    // Runs after the engine has been created, so the failure can only show up in start_capture().
    // It also needs recordings_ to point at this row's folder already.
    c.arrange(*this);
    const std::size_t streams_before = host_.streams().size();

    auto started = eng->start_capture(recovery_context());
    ASSERT_FALSE(started.has_value());
    const std::string text = started.error().to_string();
    if (c.error.ends_with("*")) {
      EXPECT_EQ(text.substr(0, c.error.size() - 1), c.error.substr(0, c.error.size() - 1)) << text;
    } else {
      EXPECT_EQ(text, c.error);
    }
    EXPECT_TRUE(wav_files_in(recordings_).empty());
    // In the blocked row this path is a plain file, so there is no directory to list.
    if (fs::is_directory(recordings_ / std::string(kRecoveryDirName))) {
      EXPECT_TRUE(recovery_files().empty());
    }
    EXPECT_EQ(eng->capture_state(), CaptureState::Idle);
    EXPECT_FALSE(eng->has_stream());
    EXPECT_FALSE(eng->has_durable_writer());
    // Looks just at the streams that this row opened. When building fails there may be none, and
    // when starting fails the stream that was built must have been closed again.
    for (std::size_t i = streams_before; i < host_.streams().size(); ++i) EXPECT_TRUE(host_.streams()[i]->closed());
  }
}

// The error text is "unplugged" in all four rows, so the kind can only follow the device-gone
// flag. Both the build step and the play step have to pass it on.
TEST_F(AudioEngineCaptureTest, AFailedStartKeepsTheKindItsDeviceReported) {
  const struct {
    const char* name;
    bool fails_at_build;
    bool device_gone;
    error::ErrorKind kind;
  } cases[] = {
      {"build_device_gone", true, true, error::ErrorKind::AudioDeviceUnavailable},
      {"build_other_failure", true, false, error::ErrorKind::Audio},
      {"play_device_gone", false, true, error::ErrorKind::AudioDeviceUnavailable},
      {"play_other_failure", false, false, error::ErrorKind::Audio},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mic_->update([&](FakeDeviceScript& s) {
      s.build_error.reset();
      s.play_error.reset();
      (c.fails_at_build ? s.build_error : s.play_error) = "unplugged";
      s.failures_say_device_gone = c.device_gone;
    });
    // The engine is a temporary that ends with this statement; the start result is kept and
    // checked after it is gone.
    auto started = engine()->start_capture(std::nullopt);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().kind(), c.kind) << started.error().to_string();
  }
}

TEST_F(AudioEngineCaptureTest, UnusableOutputFolderFailsBeforeAnythingStarts) {
  write_text(tmp_.path() / "file", "x");
  // The output folder is now an existing regular file, so no directory can be made there. Creating
  // the engine still succeeds, because the folder is not needed until a start; the zero build
  // calls show that it is prepared before the device is touched.
  recordings_ = tmp_.path() / "file";
  auto eng = engine();
  auto started = eng->start_capture(recovery_context());
  ASSERT_FALSE(started.has_value());
  EXPECT_TRUE(started.error().to_string().starts_with("IO error: Failed to create output directory: "))
      << started.error().to_string();
  EXPECT_EQ(mic_->build_calls(), 0);
}

TEST_F(AudioEngineCaptureTest, SecondStartDropsTheStaleStreamFirst) {
  auto eng = engine();
  auto first = eng->start_capture(std::nullopt);
  ASSERT_TRUE(first.has_value());
  auto first_stream = host_.last_stream();
  first_stream->deliver(pattern_block(0, 500));

  const auto mark = captured_log().mark();
  // The old stream is dropped before the active writer is noticed, so this start fails and still
  // ends the first stream. The build count stays at 1, and no recovery files remain from the
  // context passed here.
  auto second = eng->start_capture(recovery_context());
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().to_string(), "Audio error: A durable recording writer is already active");
  EXPECT_TRUE(first_stream->closed());
  EXPECT_EQ(mic_->build_calls(), 1);
  EXPECT_EQ(captured_log().texts_since(mark, kEngineTarget).front(),
            "WARN Stale audio stream found on start; dropping it");
  EXPECT_TRUE(recovery_files().empty());

  // The first recording is still registered and finalizes with what it received.
  auto result = eng->stop();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(wav_samples(result->path), pattern_block(0, 500));
  EXPECT_EQ(wav_files_in(recordings_).size(), 1u);
}

TEST_F(AudioEngineCaptureTest, StreamErrorsAreLoggedAndTheCaptureGoesOn) {
  auto eng = engine();
  auto started = eng->start_capture(std::nullopt);
  ASSERT_TRUE(started.has_value());
  auto stream = host_.last_stream();
  const auto mark = captured_log().mark();
  // An error reported by the stream is logged but does not change the state: the next block of
  // 1600 samples still yields a chunk.
  stream->raise_error("buffer overflow");
  EXPECT_TRUE(captured_log().contains_since(mark, "ERROR Audio stream error: buffer overflow", kEngineTarget));
  stream->deliver(pattern_block(0, 1600));
  EXPECT_EQ(drain(started->chunks).size(), 1u);
  EXPECT_EQ(eng->capture_state(), CaptureState::Recording);
  ASSERT_TRUE(eng->stop().has_value());
}

TEST_F(AudioEngineCaptureTest, StopWithoutWriterStillStopsTheStream) {
  auto eng = engine();
  auto stopped = eng->stop();
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().to_string(), "Audio error: No durable recording writer is active");
  EXPECT_EQ(eng->capture_state(), CaptureState::Idle);
}

TEST_F(AudioEngineCaptureTest, BlocksFromTheDevicesOwnThreadReachChunksAndWav) {
  auto eng = engine();
  auto started = eng->start_capture(std::nullopt);
  ASSERT_TRUE(started.has_value());
  auto stream = host_.last_stream();
  // From here on blocks arrive from another thread, as they would from a real device.
  // wait_delivered() must come before the drain, or the count could be taken too early. The 20 *
  // 480 = 9600 samples make exactly six chunks.
  stream->use_own_thread();
  for (int block = 0; block < 20; ++block) stream->deliver(pattern_block(block * 480, 480));
  stream->wait_delivered();
  EXPECT_EQ(drain(started->chunks).size(), 6u);
  auto result = eng->stop();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(wav_samples(result->path), pattern_block(0, 9600));
}

// Prewarming accepts fewer formats than creation does: the I32 and F64 engines are created without
// error and are refused only when prewarmed. Success or failure, no stream may stay open and no
// WAV may appear.
TEST_F(AudioEngineCaptureTest, PrewarmOpensTheInputBrieflyForThreeFormats) {
  struct Case {
    std::string name;
    SampleFormat format;
    std::optional<std::string> build_error, play_error;
    std::string error;  // empty: success
  };
  const Case cases[] = {
      {"f32", SampleFormat::F32, {}, {}, ""},
      {"i16", SampleFormat::I16, {}, {}, ""},
      {"u16", SampleFormat::U16, {}, {}, ""},
      {"i32", SampleFormat::I32, {}, {}, "Audio error: Unsupported sample format for input prewarm: I32"},
      {"f64", SampleFormat::F64, {}, {}, "Audio error: Unsupported sample format for input prewarm: F64"},
      {"build_fails", SampleFormat::I16, "busy", {}, "Audio error: Failed to build prewarm stream: busy"},
      {"play_fails", SampleFormat::I16, {}, "busy", "Audio error: Failed to start prewarm stream: busy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate host for each row makes streams() start empty, so its size counts the prewarm
    // stream alone.
    FakeAudioDeviceHost host;
    auto dev = host.add_device({.name = "Mic",
                                .ranges = {{1, 8000, 48000, c.format}},
                                .build_error = c.build_error,
                                .play_error = c.play_error});
    host.set_default_input(dev);
    auto eng = AudioEngine::create(host, {}, tmp_.path());
    ASSERT_TRUE(eng.has_value());
    auto warmed = (*eng)->prewarm_input(std::chrono::milliseconds(1));
    if (c.error.empty()) {
      EXPECT_TRUE(warmed.has_value()) << warmed.error().to_string();
      ASSERT_EQ(host.streams().size(), 1u);
      EXPECT_EQ(host.streams()[0]->play_calls(), 1);
    } else {
      ASSERT_FALSE(warmed.has_value());
      EXPECT_EQ(warmed.error().to_string(), c.error);
    }
    for (const auto& s : host.streams()) EXPECT_TRUE(s->closed());
    EXPECT_EQ((*eng)->capture_state(), CaptureState::Idle);
    EXPECT_TRUE(wav_files_in(tmp_.path()).empty());
  }
}

}  // namespace
}  // namespace orlix::audio::testing
