// The local engine on the real recognition library: the parameter layout we declare against the library's own
// defaults, and whole runs over the spoken fixture with the random-weight test model (tools/).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <stop_token>
#include <thread>

#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/testing/on_cores.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/stt/whisper/wav_16k.h"
#include "orlix/stt/whisper/whisper_engine.h"
#include "orlix/stt/whisper/whisper_library_runtime.h"
#include "recognition_pieces.h"
#include "speech_fixture.h"
#include "whisper_library.h"

namespace orlix::stt {
namespace {

using testing::kModel;
using testing::kSpeech;
using testing::repeated_speech;

TEST(WhisperLibraryAbi, DefaultsReadBackThroughOurLayout) {
  auto library = load_whisper_library(whisper_library_file());
  ASSERT_TRUE(library) << library.error();
  const whisper_full_params params = library->full_default_params(WHISPER_SAMPLING_GREEDY);
  const int hardware = static_cast<int>(std::thread::hardware_concurrency());
  EXPECT_EQ(params.strategy, WHISPER_SAMPLING_GREEDY);
  EXPECT_EQ(params.n_threads, std::min(4, hardware));
  EXPECT_EQ(params.greedy.best_of, 5);
  EXPECT_FLOAT_EQ(params.entropy_thold, 2.4f);
  EXPECT_FLOAT_EQ(params.logprob_thold, -1.0f);
  EXPECT_FLOAT_EQ(params.no_speech_thold, 0.6f);
  EXPECT_FLOAT_EQ(params.temperature, 0.0f);
  EXPECT_FLOAT_EQ(params.temperature_inc, 0.2f);
  EXPECT_FALSE(params.translate);
  EXPECT_TRUE(params.no_context);
  EXPECT_FALSE(params.vad);
  ASSERT_NE(params.language, nullptr);
  EXPECT_STREQ(params.language, "en");

  const whisper_context_params context = library->context_default_params();
  EXPECT_EQ(context.dtw_mem_size, 134217728u);
  EXPECT_FALSE(context.dtw_token_timestamps);
}

class WhisperLibraryRun : public ::testing::Test {
 protected:
  static Result<std::shared_ptr<WhisperEngine>> engine(TranscriptionConfig config = {},
                                                       const std::filesystem::path& model = kModel) {
    return WhisperEngine::create(whisper_library_runtime(), model, std::move(config));
  }
  // The runs compute on one thread: copies of these tests on a crowded machine share its cores.
  orlix::testing::OnOneCore one_core_;
  orlix::testing::TempDir dir_;
};

TEST_F(WhisperLibraryRun, SpeechFixtureGivesOrderedSegmentsWithTheLibraryTimes) {
  auto wav = read_wav_16k_mono(kSpeech);
  ASSERT_TRUE(wav) << wav.error().to_string();
  auto model = whisper_library_runtime()->load_model(kModel, {});
  ASSERT_TRUE(model) << model.error().name;
  const RecognitionRun raw = (*model)->recognize({.samples = wav->samples, .language = "auto", .token_timestamps = true});
  ASSERT_EQ(raw.return_code, 0);

  auto e = engine({.word_timestamps = true});
  ASSERT_TRUE(e) << e.error().to_string();
  auto out = (*e)->transcribe_file_blocking(kSpeech, {});
  ASSERT_TRUE(out) << out.error().to_string();

  // The same deterministic run, read through the engine: times are the library's centiseconds x 10.
  std::vector<const RawSegment*> texts;
  for (const auto& s : raw.segments) {
    if (s.text) texts.push_back(&s);
  }
  ASSERT_FALSE(texts.empty()) << "the test model produced no segment";
  ASSERT_EQ(out->segments.size(), texts.size());
  std::uint64_t previous_start = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out->segments[i].start_ms, static_cast<std::uint64_t>(texts[i]->t0) * 10);
    EXPECT_EQ(out->segments[i].end_ms, static_cast<std::uint64_t>(texts[i]->t1) * 10);
    EXPECT_GE(out->segments[i].start_ms, previous_start);
    EXPECT_LE(out->segments[i].start_ms, out->segments[i].end_ms);
    EXPECT_FLOAT_EQ(out->segments[i].confidence, 0.95f);
    previous_start = out->segments[i].start_ms;
  }
  EXPECT_FALSE(out->from_cloud);
  EXPECT_FLOAT_EQ(out->confidence, 0.95f);

  // "auto" reports the detected language's code, never "auto" itself.
  ASSERT_TRUE(raw.language);
  EXPECT_EQ(out->language, *raw.language);
  EXPECT_NE(out->language, "auto");
  EXPECT_GE(out->language.size(), 2u);

  // The duration is the header's, not the sample count's.
  auto info = audio::read_wav_info(kSpeech);
  ASSERT_TRUE(info);
  EXPECT_EQ(out->duration_ms, info->frames * 1000 / info->sample_rate_hz);
}

// A generous bound on "within a second": the stop is checked between the steps of the model, and one step of the
// test model takes many seconds on a crowded machine. The whole run takes far longer.
constexpr auto kPromptStop = std::chrono::seconds(30);

// The library checks the run's stop token between the steps of its model: a stop requested while it runs ends
// the run at its next check, with the library's failure, and the same model then runs to the end again.
TEST_F(WhisperLibraryRun, AStopEndsARunInsideTheLibraryAndTheModelRunsAgain) {
  const std::vector<float> speech = repeated_speech(120);
  auto model = whisper_library_runtime()->load_model(kModel, {});
  ASSERT_TRUE(model) << model.error().name;

  std::stop_source stop;
  std::promise<void> entered;
  auto run = std::async(std::launch::async, [&] {
    entered.set_value();
    return (*model)->recognize({.samples = speech, .language = "auto", .stop = stop.get_token()});
  });
  entered.get_future().wait();
  stop.request_stop();
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_EQ(run.wait_for(std::chrono::minutes(5)), std::future_status::ready) << "the run never ended";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kPromptStop);
  const RecognitionRun stopped = run.get();
  EXPECT_NE(stopped.return_code, 0) << "the run went to its end";

  // The engine answers a stopped run as stopped, with no transcript; one stopped before it began never begins.
  auto e = engine();
  ASSERT_TRUE(e) << e.error().to_string();
  const auto began = std::chrono::steady_clock::now();
  auto out = (*e)->transcribe_samples(speech, stop.get_token());
  EXPECT_LT(std::chrono::steady_clock::now() - began, kPromptStop);
  ASSERT_FALSE(out);
  EXPECT_TRUE(is_local_run_stopped(out.error())) << out.error().to_string();

  auto again = (*model)->recognize({.samples = std::span(speech).first(16000), .language = "auto"});
  EXPECT_EQ(again.return_code, 0);
}

// A recording longer than a piece of the run: every piece is transcribed, in one language, with the times of the
// whole recording, and each piece's times stay inside the piece. The library starts each piece's first segment
// within its first second (its first timestamp is at most a second in), so a segment begins right at the second
// piece's start. The recording begins in the sentence's quiet end, 3.19 s in: so cut, the test model times the
// first piece's last words seconds past the cut and the last piece's past the recording's end.
TEST_F(WhisperLibraryRun, ARecordingOfSeveralPiecesIsTranscribedWholeInTheTimesOfTheRecording) {
  const auto sentence = read_wav_16k_mono(kSpeech);
  ASSERT_TRUE(sentence) << sentence.error().to_string();
  std::vector<float> speech = repeated_speech((kPieceSamples + kShortestLastPiece) / sentence->samples.size() + 2);
  constexpr std::size_t kSentenceEnd = 51083;  // 3.19 s
  speech.erase(speech.begin(), speech.begin() + kSentenceEnd);
  ASSERT_GT(recognition_pieces(speech).size(), 1u);
  auto model = whisper_library_runtime()->load_model(kModel, {});
  ASSERT_TRUE(model) << model.error().name;

  const RecognitionRun run = (*model)->recognize({.samples = speech, .language = "auto"});
  ASSERT_EQ(run.return_code, 0);
  ASSERT_TRUE(run.language);
  EXPECT_NE(*run.language, "auto");
  const auto second_piece = static_cast<std::int64_t>(recognition_pieces(speech)[1].start / 160);
  const auto end = static_cast<std::int64_t>(speech.size() / 160);
  std::int64_t first_piece_ends = 0;
  std::int64_t second_piece_begins = end;
  for (const RawSegment& segment : run.segments) {
    EXPECT_LE(segment.t0, segment.t1);
    EXPECT_LE(segment.t1, end) << "a time past the recording's end";
    if (segment.t0 < second_piece) {
      first_piece_ends = std::max(first_piece_ends, segment.t1);
    } else {
      second_piece_begins = std::min(second_piece_begins, segment.t0);
    }
  }
  EXPECT_LE(second_piece_begins, second_piece + 100) << "no segment begins with the second piece";
  EXPECT_LE(first_piece_ends, second_piece_begins) << "the first piece's last segment runs over the second's first";
}

TEST_F(WhisperLibraryRun, AFileThatIsNoModelFailsToLoad) {
  const auto not_a_model = dir_.path() / "ggml-base.bin";
  orlix::testing::write_file(not_a_model, "this is not a speech model");
  auto e = engine({}, not_a_model);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().to_string(), "Audio error: Failed to load Whisper model: InitError");
}

// The library would take a file that ends after its vocabulary for an empty model and crash in its first run.
TEST_F(WhisperLibraryRun, AModelFileThatEndsBeforeItsWeightsIsRefused) {
  const std::string header = orlix::testing::read_file(ORLIX_TEST_WHISPER_HEADER_ONLY_MODEL_PATH);
  const std::string whole = orlix::testing::read_file(kModel);
  ASSERT_EQ(whole.substr(0, header.size()), header);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"the header alone", header},
      {"the header and part of a weight's head", whole.substr(0, header.size() + 10)},
      {"a cut inside the vocabulary", header.substr(0, header.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir_.path() / "ggml-base.bin";
    orlix::testing::write_file(path, c.bytes);
    auto e = engine({}, path);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().to_string(), "Audio error: Failed to load Whisper model: the model file holds no weights");
  }
}

TEST_F(WhisperLibraryRun, AnEmptyWavHasNoSamples) {
  const auto empty = dir_.path() / "empty.wav";
  audio::testing::write_wav_file(empty, {.sample_rate_hz = 16000}, {});
  auto e = engine();
  ASSERT_TRUE(e) << e.error().to_string();
  auto out = (*e)->transcribe_file_blocking(empty, {});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().to_string(), "Audio error: Whisper transcription failed: NoSamples");
}

// Without a compute backend the library would abort inside the model load, so the runtime refuses first.
// Backends register process-wide: the check runs in a fresh process, and the model's folder holds none.
TEST(WhisperLibraryBackends, AFolderWithoutBackendsIsRefusedBeforeTheLibraryLoads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto folder = kModel.parent_path();
  EXPECT_EXIT(
      {
        auto e = WhisperEngine::create(whisper_library_runtime_with_backends_in(folder), kModel, {});
        const std::string text = e ? "loaded" : e.error().to_string();
        std::fprintf(stderr, "%s\n", text.c_str());
        // Straight out: the leak check at exit would report the library's process-wide registrations.
        std::_Exit(text == "Audio error: Failed to load Whisper model: no compute backend in " + folder.string() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "no compute backend in");
}

// The library is loaded by the first model load, so a machine without it, or with a broken copy, loses only
// local recognition, with the loader's reason, on every load.
TEST_F(WhisperLibraryRun, AnUnloadableLibraryFailsEveryModelLoadWithTheReason) {
  const auto garbage = dir_.path() / "libwhisper.so";
  orlix::testing::write_file(garbage, "not a shared object");
  const auto missing = dir_.path() / "absent" / "libwhisper.so";
  const struct {
    const char* name;
    std::string file;
    std::string expect;
  } cases[] = {
      {"a missing file", missing.string(),
       "cannot load " + missing.string() + ": cannot open shared object file: No such file or directory"},
      {"a file that is no shared object", garbage.string(), "cannot load " + garbage.string() + ": "},
      {"another library", "libm.so.6", "libm.so.6 lacks whisper_context_default_params"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto runtime = whisper_library_runtime_loaded_from(c.file);
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto model = runtime->load_model(kModel, {});
      ASSERT_FALSE(model);
      EXPECT_TRUE(model.error().name.starts_with(c.expect)) << model.error().name;
      EXPECT_FALSE(model.error().lost);
    }
    auto e = WhisperEngine::create(runtime, kModel, {});
    ASSERT_FALSE(e);
    EXPECT_TRUE(e.error().to_string().starts_with("Audio error: Failed to load Whisper model: " + c.expect))
        << e.error().to_string();
  }
}

// With a real model named by ORLIX_TEST_WHISPER_MODEL, the fixture's sentence is recognised.
TEST_F(WhisperLibraryRun, ARealModelRecognisesTheSentence) {
  const char* real = std::getenv("ORLIX_TEST_WHISPER_MODEL");
  if (real == nullptr || *real == '\0') GTEST_SKIP() << "ORLIX_TEST_WHISPER_MODEL is not set: no accuracy check";
  auto e = engine({.language = "en"}, real);
  ASSERT_TRUE(e) << e.error().to_string();
  auto out = (*e)->transcribe_file_blocking(kSpeech, {});
  ASSERT_TRUE(out) << out.error().to_string();
  const std::string text = orlix::text::to_ascii_lowercase(out->text);
  EXPECT_NE(text.find("quick brown fox"), std::string::npos) << out->text;
  EXPECT_EQ(out->language, "en");
}

}  // namespace
}  // namespace orlix::stt
