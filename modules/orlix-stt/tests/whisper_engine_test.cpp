// The local engine's own rules over an in-memory recogniser: the vocabulary prompt, segment joining, the
// language fallback, failure names, the model-size guess and the inputs refused before the library is called.
#include "orlix/stt/whisper/whisper_engine.h"

#include <gtest/gtest.h>

#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/stt/testing/fake_whisper_runtime.h"

namespace orlix::stt {
namespace {

using stt::testing::FakeWhisperRuntime;

// The tests script runtime_, let an engine run on it, then inspect both the engine's answer and
// what the runtime was asked. The runtime is shared with every engine a test creates, so its
// request list and load count span all of them.
class WhisperEngineTest : public ::testing::Test {
 protected:
  // create() refuses a path with no file behind it, so one must exist before any engine is made.
  // Its content does not matter to the in-memory runtime.
  WhisperEngineTest() { orlix::testing::write_file(model_, "model"); }

  // A failed creation is recorded as a test failure with its message, and the caller gets a null
  // pointer.
  std::shared_ptr<WhisperEngine> engine(TranscriptionConfig config = {}) {
    auto e = WhisperEngine::create(runtime_, model_, std::move(config));
    EXPECT_TRUE(e) << e.error().to_string();
    return e ? *e : nullptr;
  }
  // The script is set before the engine is created and called. The 1600 zero samples only give the
  // input a length, 100 ms at 16 kHz, since the text comes from the script. The empty stop token
  // can never ask for a stop.
  Result<TranscriptionOutput> run(RecognitionRun scripted, TranscriptionConfig config = {}) {
    runtime_->set_run(std::move(scripted));
    const std::vector<float> samples(1600, 0.0f);
    return engine(std::move(config))->transcribe_samples(samples, {});
  }

  // Members initialise in this order, and model_ is built from dir_, so dir_ has to stay first.
  orlix::testing::TempDir dir_;
  std::filesystem::path model_ = dir_.path() / "ggml-base.bin";
  std::shared_ptr<FakeWhisperRuntime> runtime_ = std::make_shared<FakeWhisperRuntime>();
};

TEST_F(WhisperEngineTest, VocabularyBecomesAPromptOfAtMost200Characters) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> vocabulary;
    std::optional<std::string> prompt;
  };
  // "Vocabulary: " (12) + term + "." (1): a 187-character term makes 200, a 188-character one 201.
  const std::string t187(187, 'x'), t188(188, 'y');
  const std::string e186 = std::string(186, 'a') + "\u00e9";  // the last of 200 characters is two bytes
  // No list and an empty list both mean no prompt at all, not a bare "Vocabulary: ." text. In the
  // last case 12 + 186 + 1 + 1 = 200 characters take 201 bytes, because the accented letter needs
  // two; a limit counted in bytes would drop the "z" that the test expects.
  const Case cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"empty list", std::vector<std::string>{}, std::nullopt},
      {"joined", std::vector<std::string>{"Orlix", "Kubernetes"}, "Vocabulary: Orlix, Kubernetes."},
      {"exactly 200", std::vector<std::string>{t187}, "Vocabulary: " + t187 + "."},
      {"201 loses the final dot", std::vector<std::string>{t188}, "Vocabulary: " + t188},
      {"cut by characters", std::vector<std::string>{e186 + "zz"}, "Vocabulary: " + e186 + "z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vocabulary_prompt(c.vocabulary), c.prompt);
  }
  // The function was checked alone above; this run shows that the engine hands its result to the
  // recogniser. back() on an empty list would be undefined, hence the check before it.
  ASSERT_TRUE(run({}, {.custom_vocabulary = std::vector<std::string>{"Orlix"}}));
  ASSERT_FALSE(runtime_->requests().empty());
  EXPECT_EQ(runtime_->requests().back().initial_prompt, "Vocabulary: Orlix.");
}

TEST_F(WhisperEngineTest, SegmentsJoinWithOneSpaceAndNullTextsAreSkipped) {
  struct Case {
    const char* name;
    std::vector<RawSegment> segments;
    std::string text;
    std::vector<std::string> segment_texts;
  };
  // Every segment is trimmed by itself and the full text gets one space between parts, whether or
  // not the recogniser sent one. A null text drops its segment, while an empty one keeps the
  // segment but adds no trailing space to the full text. The lone byte C3 opens a two-byte UTF-8
  // sequence that never ends, so it becomes U+FFFD, the bytes EF BF BD.
  const Case cases[] = {
      {"leading spaces kept", {{" Hello", 0, 100}, {" world.", 100, 250}}, "Hello world.", {"Hello", "world."}},
      {"space inserted", {{"Hello", 0, 100}, {"world.", 100, 250}}, "Hello world.", {"Hello", "world."}},
      {"null text skipped", {{" One", 0, 50}, {std::nullopt, 50, 60}, {" two", 60, 90}}, "One two", {"One", "two"}},
      {"empty text kept as a segment", {{" One", 0, 50}, {"", 50, 60}}, "One", {"One", ""}},
      {"invalid UTF-8 replaced", {{" caf\xC3", 0, 10}}, "caf\xEF\xBF\xBD", {"caf\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = run({.segments = c.segments, .language = "en"});
    ASSERT_TRUE(out) << out.error().to_string();
    EXPECT_EQ(out->text, c.text);
    std::vector<std::string> texts;
    for (const auto& s : out->segments) texts.push_back(s.text);
    EXPECT_EQ(texts, c.segment_texts);
  }
  // The recogniser counts time in units of 10 ms, so 12 becomes 120 ms and 56 becomes 560 ms.
  auto out = run({.segments = {{" a", 12, 34}, {" b", 34, 56}}, .language = "en"});
  ASSERT_TRUE(out);
  ASSERT_EQ(out->segments.size(), 2u);
  EXPECT_EQ(out->segments[0].start_ms, 120u);
  EXPECT_EQ(out->segments[1].end_ms, 560u);
  // The script sets no confidence, so 0.95 is a fixed value and not a measurement.
  EXPECT_FLOAT_EQ(out->segments[1].confidence, 0.95f);
  // The length of the input decides this, not the last segment, which ends at 560 ms.
  EXPECT_EQ(out->duration_ms, 100u);  // 1600 samples / 16
  EXPECT_FALSE(out->from_cloud);
}

TEST_F(WhisperEngineTest, LanguageFallsBackToTheConfiguredOneThenEnglish) {
  struct Case {
    const char* name;
    std::optional<std::string> detected;
    std::optional<std::string> configured;
    std::string sent;
    std::string reported;
  };
  // The language sent and the language reported are separate choices. Without a configured
  // language "auto" is sent, yet "auto" is never reported: when nothing was detected either, the
  // answer is "en".
  const Case cases[] = {
      {"detected under auto", "de", std::nullopt, "auto", "de"},
      {"none detected, configured", std::nullopt, "fr", "fr", "fr"},
      {"none at all", std::nullopt, std::nullopt, "auto", "en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = run({.language = c.detected}, {.language = c.configured});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->language, c.reported);
    EXPECT_EQ(runtime_->requests().back().language, c.sent);
  }
}

TEST_F(WhisperEngineTest, LibraryFailuresAreNamed) {
  struct Case {
    RecognitionRun run;
    std::string error;
  };
  // Codes -1, 7 and 8 have names of their own, and 3 shows that a code without one keeps its
  // number. A state that could not be created has a different message, because no recognition took
  // place to return a code.
  const Case cases[] = {
      {{.return_code = -1}, "Audio error: Whisper transcription failed: UnableToCalculateSpectrogram"},
      {{.return_code = 7}, "Audio error: Whisper transcription failed: FailedToEncode"},
      {{.return_code = 8}, "Audio error: Whisper transcription failed: FailedToDecode"},
      {{.return_code = 3}, "Audio error: Whisper transcription failed: GenericError(3)"},
      {{.state_created = false}, "Audio error: Failed to create Whisper state: InitError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto out = run(c.run);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().to_string(), c.error);
  }
  // Empty input gets its own name under the same prefix as the failed runs.
  auto none = engine()->transcribe_samples({}, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "Audio error: Whisper transcription failed: NoSamples");
}

// A recogniser that ended before it answered is the engine's own whole value, whatever else its run says; a
// stop requested meanwhile still answers stopped.
TEST_F(WhisperEngineTest, ALostRecogniserIsItsOwnErrorUnlessTheRunWasStopped) {
  // Code 7 alone would read FailedToEncode, and half a segment has already arrived. The lost flag
  // outranks both, and no partial text is returned.
  auto lost = run({.return_code = 7, .segments = {{std::string(" half"), 0, 10}}, .lost = true});
  ASSERT_FALSE(lost);
  EXPECT_TRUE(is_local_model_lost(lost.error())) << lost.error().to_string();
  EXPECT_EQ(lost.error().to_string(),
            "Transcription error: The speech model stopped unexpectedly. The audio was saved and can be retried.");
  EXPECT_FALSE(is_local_run_stopped(lost.error()));
  // The same kind of error with only the first sentence of the message does not count: the whole
  // value has to match.
  EXPECT_FALSE(is_local_model_lost(error::Error::transcription("The speech model stopped unexpectedly.")));

  std::stop_source stop;
  runtime_->set_run({.lost = true});
  // The hook raises the stop during recognition, so the engine has already started when it
  // arrives. The run then ends both lost and stopped, and stopped wins.
  runtime_->set_on_recognize([&] { stop.request_stop(); });
  const std::vector<float> samples(1600, 0.0f);
  // run() passes an empty stop token, so this call is made directly with a real one.
  auto stopped = engine()->transcribe_samples(samples, stop.get_token());
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(is_local_run_stopped(stopped.error())) << stopped.error().to_string();
}

TEST_F(WhisperEngineTest, ModelSizeIsGuessedFromTheFileName) {
  struct Case {
    const char* file;
    const char* display;
  };
  // The size word may stand anywhere in the name. "large" is not among the recognised words, so it
  // falls back to Small just as "model.bin" does.
  const Case cases[] = {{"ggml-tiny.bin", "Tiny"}, {"ggml-base.en.bin", "Base"}, {"my-medium.bin", "Medium"},
                        {"ggml-large-v3.bin", "Small"}, {"model.bin", "Small"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = dir_.path() / c.file;
    orlix::testing::write_file(path, "model");
    // A fresh capture for each case keeps the "loaded successfully" line of one pass from
    // satisfying the next.
    log::testing::LogCapture logs("orlix_stt");
    ASSERT_TRUE(WhisperEngine::create(runtime_, path, {}));
    EXPECT_TRUE(logs.has("Initializing Whisper engine with model: \"" + path.string() + "\" (" + c.display + ")"));
    EXPECT_TRUE(logs.has("Whisper model loaded successfully"));
  }
}

TEST_F(WhisperEngineTest, LoadFailuresAndRefusedInputs) {
  auto missing = WhisperEngine::create(runtime_, dir_.path() / "ggml-none.bin", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Not found: Whisper model not found: \"" + (dir_.path() / "ggml-none.bin").string() + "\"");

  runtime_->set_load_error("InitError");
  auto refused = WhisperEngine::create(runtime_, model_, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Audio error: Failed to load Whisper model: InitError");
  // The lost flag, not the name, turns a load failure into the lost-model error; the plain failure
  // above keeps its name in the message.
  runtime_->set_load_failure({.name = "worker ended by signal 9", .lost = true});
  auto lost = WhisperEngine::create(runtime_, model_, {});
  ASSERT_FALSE(lost);
  EXPECT_TRUE(is_local_model_lost(lost.error())) << lost.error().to_string();
  // Stopped before it began: no load at all.
  runtime_->set_load_error(std::nullopt);
  // The load error was cleared first, so a load would now succeed and the refusal can only come
  // from the stop. The unchanged count shows that the runtime was never asked.
  const int loads_unstopped = runtime_->loads();
  std::stop_source stop;
  stop.request_stop();
  auto stopped = WhisperEngine::create(runtime_, model_, {}, stop.get_token());
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(is_local_run_stopped(stopped.error())) << stopped.error().to_string();
  EXPECT_EQ(runtime_->loads(), loads_unstopped);

  // A NUL would cut the C string short inside the library: refused before any library call.
  const int loads_before = runtime_->loads();
  struct Case {
    std::filesystem::path path;
    TranscriptionConfig config;
    std::string error;
  };
  // The explicit lengths keep the NUL inside each string, as building from a plain literal would
  // end at it. Read as a C string, the first path would name the existing model file, so the check
  // has to look at the full path. The vocabulary case puts a good term first to show that later
  // terms are checked too.
  const Case cases[] = {
      {model_.string() + std::string("\0x", 2), {}, "Audio error: Whisper input contains a NUL character: model path"},
      {model_, {.language = std::string("e\0n", 3)}, "Audio error: Whisper input contains a NUL character: language"},
      {model_, {.custom_vocabulary = std::vector<std::string>{"ok", std::string("b\0d", 3)}},
       "Audio error: Whisper input contains a NUL character: vocabulary term"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    auto e = WhisperEngine::create(runtime_, c.path, c.config);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().to_string(), c.error);
  }
  EXPECT_EQ(runtime_->loads(), loads_before);
}

TEST(WhisperModelCatalogue, IdsParseIgnoringCaseAndNothingBeyondMedium) {
  struct Case {
    const char* text;
    std::optional<WhisperModel> model;
  };
  // Letter case is ignored but spaces are not trimmed, so "base " is unknown. Unlike the guess
  // from a file name, parsing has no fallback: "large" gives no model instead of Small.
  const Case cases[] = {{"tiny", WhisperModel::Tiny}, {"Base", WhisperModel::Base}, {"MeDiUm", WhisperModel::Medium},
                        {"small", WhisperModel::Small}, {"large", std::nullopt}, {"", std::nullopt},
                        {"base ", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(model_from_str(c.text), c.model);
  }
  EXPECT_EQ(model_entry(WhisperModel::Medium).file_name, "ggml-medium.bin");
  // The catalogue size is 39 * 1'048'576 bytes.
  EXPECT_EQ(model_entry(WhisperModel::Tiny).size_bytes, 40894464u);
}

}  // namespace
}  // namespace orlix::stt
