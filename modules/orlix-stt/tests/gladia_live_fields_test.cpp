// Where the live path finds its texts in the service's JSON, the stop grace read from the environment, and the
// exact body that creates a live session.
#include "orlix/stt/gladia/gladia_live_fields.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"
#include "orlix/stt/gladia/gladia_engine.h"

namespace orlix::stt::gladia {
namespace {

// Feeds literal JSON, environment values and options to the live path's pure functions and
// compares exact results, with no network traffic. Both text extractors share this row type, where
// an empty optional means that no usable text was found, which callers can tell apart from an
// empty string. The grace test changes the process environment and clears it again at its end. The
// session body test creates an engine merely to build JSON.
struct ExtractCase {
  const char* name;
  const char* json;
  std::optional<std::string> text;
};

TEST(GladiaLiveFields, PostFinalTextFromTheFirstUsablePlace) {
  // The places are tried in order: full_transcript, then text, then the utterances. A value that
  // is blank, null or not a string passes the search on. Utterances are trimmed and joined by one
  // space, skipping unusable entries: "  one ", "", 3, "plain" and "two" give "one two".
  const ExtractCase cases[] = {
      {"full_transcript_trimmed", R"({"data":{"transcription":{"full_transcript":"  Hello.\n"}}})", "Hello."},
      {"blank_full_transcript_falls_to_text",
       R"({"data":{"transcription":{"full_transcript":" \u00a0 ","text":" Bonjour "}}})", "Bonjour"},
      {"numeric_full_transcript_is_skipped", R"({"data":{"transcription":{"full_transcript":5,"text":"x"}}})", "x"},
      {"utterances_joined",
       R"({"data":{"transcription":{"utterances":[{"text":"  one "},{"text":""},{"text":3},"plain",{"text":"two"}]}}})",
       "one two"},
      {"no_data", R"({"type":"post_final_transcript"})", std::nullopt},
      {"empty_utterances", R"({"data":{"transcription":{"utterances":[]}}})", std::nullopt},
      {"data_not_an_object", R"({"data":[{"transcription":{"text":"x"}}]})", std::nullopt},
      {"null_text_everywhere", R"({"data":{"transcription":{"full_transcript":null,"text":null}}})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extract_post_final_transcript_text(nlohmann::json::parse(c.json)), c.text);
  }
}

TEST(GladiaLiveFields, LiveJobTextFromResultThenTopLevelTranscription) {
  // Finding a result object does not end the search: when it yields no text, the top-level
  // transcription is read. A full_transcript outside a transcription object is ignored.
  const ExtractCase cases[] = {
      {"result_utterances", R"({"result":{"transcription":{"utterances":[{"text":"a"},{"text":"b"}]}}})", "a b"},
      {"result_without_text_falls_to_top_level",
       R"({"result":{"transcription":{"text":" "}},"transcription":{"full_transcript":"top"}})", "top"},
      {"result_null_falls_to_top_level", R"({"result":{"transcription":null},"transcription":{"text":"t"}})", "t"},
      {"bare_full_transcript_is_not_read", R"({"full_transcript":"nope"})", std::nullopt},
      {"status_only", R"({"status":"processing"})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extract_live_job_final_text(nlohmann::json::parse(c.json)), c.text);
  }
}

TEST(GladiaLiveFields, StopGraceFromTheEnvironment) {
  struct Case {
    const char* name;
    std::optional<std::string> value;
    long long ms;
  };
  // The value is read as an unsigned 64-bit number with an optional plus and outer blanks.
  // Whatever does not parse gives the default of 300, while a parsed value is capped at 2000. So
  // 18446744073709551615, the largest that fits, gives 2000, and one more gives 300.
  const Case cases[] = {
      {"unset", std::nullopt, 300},
      {"spaces_around", " 450 ", 450},
      {"plus_sign", "+5", 5},
      {"capped", "5000", 2000},
      {"zero_means_no_wait", "0", 0},
      {"minus_sign", "-1", 300},
      {"empty", "", 300},
      {"lone_plus", "+", 300},
      {"letters", "12ms", 300},
      {"inner_space", "1 2", 300},
      {"largest_u64", "18446744073709551615", 2000},
      {"beyond_u64", "18446744073709551616", 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets or clears the variable, so nothing remains from the case before. The function
    // has to read the environment on every call for the cases to differ.
    if (c.value) {
      ::setenv("GLADIA_LIVE_STOP_GRACE_MS", c.value->c_str(), 1);
    } else {
      ::unsetenv("GLADIA_LIVE_STOP_GRACE_MS");
    }
    EXPECT_EQ(resolve_live_stop_grace_delay().count(), c.ms);
  }
  ::unsetenv("GLADIA_LIVE_STOP_GRACE_MS");
}

TEST(GladiaLiveSessionConfig, ExactCompactBody) {
  // Common to all four bodies. It ends in a comma because another key always follows.
  const std::string messages =
      R"("messages_config":{"receive_partial_transcripts":true,"receive_final_transcripts":true,)"
      R"("receive_acknowledgments":true,"receive_lifecycle_events":true},)";
  struct Case {
    const char* name;
    GladiaEngineOptions options;
    std::optional<std::vector<std::string>> vocabulary;
    std::string body;
  };
  // An empty vocabulary is left out here, whereas the batch request sends it as []. Endpointing is
  // a float but must print as 0.8; widened to double first, it would print as 0.800000011920929.
  const Case cases[] = {
      {"french_without_vocabulary", {}, std::nullopt,
       R"({"encoding":"wav/pcm","sample_rate":16000,"bit_depth":16,"channels":1,)"
       R"("language_config":{"languages":["fr"],"code_switching":false},)" + messages +
           R"("endpointing":0.3,"maximum_duration_without_endpointing":30})"},
      {"empty_vocabulary_is_left_out", {}, std::vector<std::string>{},
       R"({"encoding":"wav/pcm","sample_rate":16000,"bit_depth":16,"channels":1,)"
       R"("language_config":{"languages":["fr"],"code_switching":false},)" + messages +
           R"("endpointing":0.3,"maximum_duration_without_endpointing":30})"},
      {"two_terms_as_given", {}, std::vector<std::string>{"Orlix", " Kube "},
       R"({"encoding":"wav/pcm","sample_rate":16000,"bit_depth":16,"channels":1,)"
       R"("language_config":{"languages":["fr"],"code_switching":false},)" + messages +
           R"("realtime_processing":{"custom_vocabulary":true,"custom_vocabulary_config":{"vocabulary":["Orlix"," Kube "]}},)"
           R"("endpointing":0.3,"maximum_duration_without_endpointing":30})"},
      {"endpointing_set", {.endpointing = 0.8F}, std::nullopt,
       R"({"encoding":"wav/pcm","sample_rate":16000,"bit_depth":16,"channels":1,)"
       R"("language_config":{"languages":["fr"],"code_switching":false},)" + messages +
           R"("endpointing":0.8,"maximum_duration_without_endpointing":30})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is const and create takes the options by move, so each case works on its own copy.
    GladiaEngineOptions options = c.options;
    options.base_url = "http://127.0.0.1:9/v2";
    auto engine = GladiaEngine::create("key", {.language = "FR"}, std::move(options));
    ASSERT_TRUE(engine);
    // The vocabulary is an argument of the call, not part of the engine's configuration, so it can
    // differ from one session to the next.
    EXPECT_EQ(json::to_text((*engine)->build_live_session_config(c.vocabulary)), c.body);
  }
}

TEST(GladiaLiveSessionResponse, IdAndUrlAreRequired) {
  // Unknown keys are ignored, so the service may add fields.
  EXPECT_TRUE(read_live_session_response(R"({"id":"a","url":"wss://x/y","extra":1})"));
  EXPECT_FALSE(read_live_session_response(R"({"id":"a"})"));
  // A repeated key is refused outright, so neither of the two URLs is picked.
  EXPECT_FALSE(read_live_session_response(R"({"id":"a","url":"u","url":"v"})"));
}

}  // namespace
}  // namespace orlix::stt::gladia
