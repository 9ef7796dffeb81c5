// The post-meeting debrief on the AI processor against the fake Interactions API: the prompt and request, the
// answers that read, and the failures that are reported (with their warning) instead of an empty debrief.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orlix/ai/testing/language_model_test_client.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/prompts.h"
#include "orlix/core/testing/log_capture.h"

namespace orlix::ai {
namespace {

using testing::FakeLanguageModelServer;

// Members are built in the order declared: the fake server first, then the client made from it,
// then the processor holding that client, so moving `model_` below `client_` would hand over an
// unbuilt server. The embedder factory always returns an error, and debriefs still succeed here,
// which shows that generating one does not depend on an embedder.
class DebriefGenerationTest : public ::testing::Test {
 protected:
  // Keeps only the messages at warning level, so a test can count them without being upset by
  // lines logged at other levels.
  std::vector<std::string> warnings(const log::testing::LogCapture& logs) const {
    std::vector<std::string> warned;
    for (const auto& line : logs.lines()) {
      if (line.level == log::Level::Warn) warned.push_back(line.message);
    }
    return warned;
  }

  FakeLanguageModelServer model_;
  std::shared_ptr<const GeminiClient> client_ = testing::make_test_client(model_);
  AiProcessor processor_{client_,
                         [] { return Result<std::shared_ptr<Embedder>>(error::Error::ai_processing("no embedder")); }};
};

TEST_F(DebriefGenerationTest, PromptIsTheFixedTextAroundTheTranscription) {
  // The exact size pins the whole text: an edit in the middle of the prompt that changes its
  // length fails here even when the start and end checks still pass.
  EXPECT_EQ(prompts::DEBRIEF_PROMPT.size(), 433u);
  EXPECT_TRUE(prompts::DEBRIEF_PROMPT.starts_with(
      "You are processing a quick post-meeting debrief. Extract structured outcomes.\n\n## CRITICAL RULES\n"));
  EXPECT_TRUE(prompts::DEBRIEF_PROMPT.ends_with("\n}\n\n## Debrief Transcription\n{transcription}"));

  model_.script({FakeLanguageModelServer::text_reply(R"({"changes":["Budget approved"]})")});
  // Untrimmed, and a placeholder inside the transcription is not filled again.
  const std::string transcription = "  We approved {transcription} the budget.\n";
  auto debrief = processor_.generate_debrief(transcription);
  ASSERT_TRUE(debrief) << debrief.error().to_string();
  EXPECT_EQ(debrief->changes, std::vector<std::string>{"Budget approved"});
  // The scripted answer holds only `changes`, so the other lists must come back empty and the hint
  // unset rather than the answer being refused.
  EXPECT_TRUE(debrief->actions.empty() && debrief->risks.empty() && !debrief->project_hint);

  const auto bodies = model_.request_bodies();
  ASSERT_EQ(bodies.size(), 1u);
  const std::string prompt(prompts::DEBRIEF_PROMPT);
  // The placeholder is the last 15 characters of the prompt, so the expected input is the first
  // 418 characters followed by the transcription exactly as given, spaces and newline included.
  EXPECT_EQ(bodies[0]["input"], prompt.substr(0, prompt.size() - std::string_view("{transcription}").size()) +
                                    transcription);
  EXPECT_EQ(bodies[0]["generation_config"], (json::Value{{"max_output_tokens", 8192}, {"thinking_level", "low"}}));
  // The schema asks for an object and nothing more, so missing or badly typed fields are found
  // when the answer is read.
  EXPECT_EQ(bodies[0]["response_format"]["schema"], (json::Value{{"type", "object"}}));
  EXPECT_FALSE(bodies[0].contains("system_instruction"));
}

TEST_F(DebriefGenerationTest, AnswersThatReadAndFailuresThatAreReported) {
  const struct {
    const char* name;
    net::testing::TestHttpReply reply;
    std::string warning_start;  // "" when the answer reads
  } cases[] = {
      {"skeleton_answered_empty",
       FakeLanguageModelServer::text_reply(R"({"changes": [], "actions": [], "risks": [], "project_hint": null})"),
       ""},
      {"fenced", FakeLanguageModelServer::text_reply("```json\n{\"changes\":[]}\n```"),
       "Debrief generation failed: gemini provider error (Ambiguous): Failed to parse structured "
       "response: expected value at line 1 column 1; response_chars=26"},
      {"action_without_text", FakeLanguageModelServer::text_reply(R"({"actions":[{"assignee":"Ana"}]})"),
       "Debrief generation failed: gemini provider error (Ambiguous): Failed to parse structured "
       "response: missing field `text`"},
      {"service_down", {.status = 503, .body = "unavailable"}, "Debrief generation failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, opened before the call, keeps one case's warning out of the
    // next case's count.
    log::testing::LogCapture logs("orlix_ai::processor");
    model_.script({c.reply});
    auto debrief = processor_.generate_debrief("We moved the launch.");
    const auto warned = warnings(logs);
    if (c.warning_start.empty()) {
      ASSERT_TRUE(debrief) << debrief.error().to_string();
      EXPECT_TRUE(debrief->changes.empty() && debrief->actions.empty() && debrief->risks.empty());
      EXPECT_FALSE(debrief->project_hint);
      EXPECT_TRUE(warned.empty());
      continue;
    }
    ASSERT_FALSE(debrief);
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_TRUE(warned[0].starts_with(c.warning_start)) << warned[0];
    // The warning and the returned error must carry the same text, so the log line can be matched
    // to what the caller received. In the fenced case that text ends in `response_chars=26`, the
    // length of the whole reply with its fences and newlines.
    EXPECT_EQ("Debrief generation failed: " + debrief.error().to_string(), warned[0]);
  }
}

}  // namespace
}  // namespace orlix::ai
