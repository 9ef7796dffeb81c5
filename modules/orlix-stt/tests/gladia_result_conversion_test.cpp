// A finished job as a TranscriptionOutput: speaker paragraphs and how their pieces join, unlabelled paragraphs,
// seconds to milliseconds, the default confidence and the mean, and where the language comes from.
#include <gtest/gtest.h>

#include "orlix/core/testing/manual_clock.h"
#include "orlix/stt/gladia/gladia_engine.h"

namespace orlix::stt {
namespace {

using gladia::TranscriptionResult;
using gladia::Utterance;

// Times are in seconds, as the service reports them. A std::nullopt speaker makes an unlabelled
// utterance. Confidence and sentiment stay at their defaults, so a test that needs them sets them
// on the returned value.
Utterance said(std::optional<std::uint32_t> speaker, std::string text, double start = 0, double end = 1) {
  return {.start = start, .end = end, .text = std::move(text), .speaker = speaker};
}

TranscriptionResult result_of(std::vector<Utterance> utterances, std::string full_transcript = "",
                              std::vector<std::string> languages = {"en"}) {
  TranscriptionResult r;
  r.transcription = {.full_transcript = std::move(full_transcript),
                     .languages = std::move(languages),
                     .utterances = std::move(utterances)};
  // Converted to the 61500 that the first test expects in duration_ms.
  r.metadata.audio_duration = 61.5;
  return r;
}

class GladiaConversionTest : public ::testing::Test {
 protected:
  // The engine keeps a pointer to clock_, so it must not outlive the fixture. The tests call only
  // convert_result, which works on the result handed to it, and the loopback address is just there
  // to fill the option.
  std::shared_ptr<GladiaEngine> engine(TranscriptionConfig config = {}) {
    auto e = GladiaEngine::create("key", std::move(config), {.base_url = "http://127.0.0.1:9/v2", .clock = &clock_});
    EXPECT_TRUE(e);
    return *e;
  }
  // The clock moves only when told to, so created_at can be compared for equality with now().
  time::testing::ManualClock clock_{time::Timestamp{} + std::chrono::hours(480000)};
};

TEST_F(GladiaConversionTest, TwoSpeakersGiveLabelledParagraphs) {
  // Neighbouring utterances of speaker 0 merge into one paragraph of the text, while the segments
  // stay one per utterance: three segments, two paragraphs.
  auto out = engine()->convert_result(result_of(
      {said(0, "Hello there."), said(0, "how are you"), said(1, "Fine, thanks")}, "ignored when speakers differ"));
  EXPECT_EQ(out.text, "Speaker 0: Hello there. how are you\n\nSpeaker 1: Fine, thanks");
  ASSERT_EQ(out.segments.size(), 3u);
  EXPECT_EQ(out.segments[2].speaker, "Speaker 1");
  EXPECT_TRUE(out.from_cloud);
  EXPECT_EQ(out.created_at, clock_.now());
  EXPECT_EQ(out.duration_ms, 61500u);
}

TEST_F(GladiaConversionTest, PiecesOfOneSpeakerJoinAroundPunctuation) {
  struct Case {
    const char* first;
    const char* second;
    const char* joined;
  };
  // Each pair is two pieces of one speaker. They join with one space, but none goes before a
  // closing bracket, comma or question mark, nor after the opening quote or the hyphen. Pieces are
  // trimmed first, the no-break space U+00A0 included, and a piece of blanks adds nothing, not
  // even a space.
  const Case cases[] = {
      {"(laughs", ") okay", "(laughs) okay"},  {"Hello", "world", "Hello world"},
      {"wait -", "no", "wait -no"},             {"She said \"", "yes\"", "She said \"yes\""},
      {"so", ", then", "so, then"},             {"really", "?", "really?"},
      {"  padded  ", "\u00A0text ", "padded text"}, {"kept", "  \t ", "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joined);
    // The closing utterance of speaker 1 is needed: with a single speaker the text would come from
    // the full transcript and the join would not show.
    auto out = engine()->convert_result(result_of({said(2, c.first), said(2, c.second), said(1, "Right.")}));
    EXPECT_EQ(out.text, std::string("Speaker 2: ") + c.joined + "\n\nSpeaker 1: Right.");
  }
}

TEST_F(GladiaConversionTest, OneSpeakerKeepsTheTrimmedFullTranscript) {
  // The transcript has a space before the bracket that joining the pieces would have removed, so
  // the result tells which source was used. Only its outer blanks go.
  auto out = engine()->convert_result(result_of({said(2, "(laughs"), said(2, ") okay")}, "  (laughs ) okay \n"));
  EXPECT_EQ(out.text, "(laughs ) okay");
  ASSERT_EQ(out.segments.size(), 2u);
  EXPECT_EQ(out.segments[0].speaker, "Speaker 2");
  EXPECT_EQ(out.segments[0].text, "(laughs");
}

TEST_F(GladiaConversionTest, UnlabelledUtterancesMakeParagraphsOfTheirOwn) {
  // Two unlabelled utterances in a row share a paragraph without a prefix, and it does not merge
  // with the labelled ones on either side.
  auto out = engine()->convert_result(
      result_of({said(0, "Hi."), said(std::nullopt, "noise"), said(std::nullopt, "more"), said(1, "Bye.")}));
  EXPECT_EQ(out.text, "Speaker 0: Hi.\n\nnoise more\n\nSpeaker 1: Bye.");
  EXPECT_EQ(out.segments[1].speaker, std::nullopt);
}

TEST_F(GladiaConversionTest, TimesAndConfidences) {
  Utterance timed = said(0, "a", 1.2345, 2.0);
  timed.confidence = 0.5;
  timed.sentiment = "positive";
  // 1.2345 s is 1234.5 ms and gives 1234, as the fraction is dropped. The second utterance tests
  // both ends: -3.0 becomes 0 and 1e30 the largest uint64_t. The limits have to be applied before
  // the cast, because casting a double outside the target range is undefined.
  auto out = engine()->convert_result(result_of({timed, said(0, "b", -3.0, 1e30)}));
  ASSERT_EQ(out.segments.size(), 2u);
  EXPECT_EQ(out.segments[0],
            (TranscriptionSegment{.start_ms = 1234, .end_ms = 2000, .text = "a", .speaker = "Speaker 0",
                                  .confidence = 0.5f, .sentiment = "positive"}));
  EXPECT_EQ(out.segments[1].start_ms, 0u);
  EXPECT_EQ(out.segments[1].end_ms, UINT64_MAX);
  EXPECT_FLOAT_EQ(out.segments[1].confidence, 0.85f);
  // The missing confidence takes part in the mean as 0.85, giving 0.675. The comparison is exact,
  // so summing in another type or order could change the last bit and fail here.
  EXPECT_EQ(out.confidence, (0.5f + 0.85f) / 2.0f);

  // With no segments the mean must be a plain 0; dividing zero by zero would give NaN, which
  // equals nothing.
  auto empty = engine()->convert_result(result_of({}));
  EXPECT_TRUE(empty.segments.empty());
  EXPECT_EQ(empty.confidence, 0.0f);
}

TEST_F(GladiaConversionTest, LanguageFallsBackToTheConfigurationThenEnglish) {
  struct Case {
    std::vector<std::string> detected;
    std::optional<std::string> configured;
    const char* expect;
  };
  // The first detected code wins over the configured one. When nothing was detected the configured
  // language is passed on as written, neither trimmed nor lowercased, as "FR " shows. "en" is used
  // only when no language was configured either.
  const Case cases[] = {
      {{"fr", "en"}, "de", "fr"}, {{""}, "de", ""}, {{}, "FR ", "FR "}, {{}, "", ""}, {{}, std::nullopt, "en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expect);
    auto out = engine({.language = c.configured})->convert_result(result_of({}, "", c.detected));
    EXPECT_EQ(out.language, c.expect);
  }
}

TEST_F(GladiaConversionTest, AnalysesBecomeChaptersEntitiesAndSummary) {
  TranscriptionResult r = result_of({said(0, "x")});
  // Chapter times turn into milliseconds, 12.25 into 12250, while entity times stay in seconds as
  // doubles.
  r.chapters = {{.title = "Intro", .summary = "", .start = 0.5, .end = 12.25}};
  r.named_entity_recognition = {{.entity = "Paris", .entity_type = "location", .start = 1.5, .end = 2.0,
                                 .confidence = 0.7f}};
  r.sentiment_analysis = {{.start = 0, .end = 1, .sentiment = "positive"}};
  r.summarization = "A short meeting.";
  auto out = engine()->convert_result(std::move(r));
  EXPECT_EQ(out.chapters, (std::vector<TranscriptChapter>{{"Intro", "", 500, 12250}}));
  EXPECT_EQ(out.entities, (std::vector<TranscriptEntity>{{"Paris", "location", 1.5, 2.0}}));
  EXPECT_EQ(out.summary, "A short meeting.");
  // Analyses that are not in the result leave empty lists and an absent summary.
  auto bare = engine()->convert_result(result_of({}));
  EXPECT_TRUE(bare.chapters.empty());
  EXPECT_TRUE(bare.entities.empty());
  EXPECT_EQ(bare.summary, std::nullopt);
}

}  // namespace
}  // namespace orlix::stt
