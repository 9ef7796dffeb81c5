// The meeting summary on the AI processor against the fake Interactions API: the request shaped by the
// template, the replies that read and those that end in the local fallback, and the cleanup before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orlix/ai/testing/language_model_test_client.h"
#include "orlix/ai/filler_removal.h"
#include "orlix/ai/processor.h"
#include "orlix/ai/transcript_cleanup.h"
#include "orlix/core/testing/log_capture.h"

namespace orlix::ai {
namespace {

using net::testing::TestHttpReply;
using testing::FakeLanguageModelServer;

// The cases below edit this text by searching for exact pieces of it, so its spacing and key order
// matter to them as well.
constexpr std::string_view kValidSummary = R"({
  "title": "Daily standup", "date": "2025-03-04", "duration_minutes": 15, "participants": ["Nora", "Yann"],
  "summary": "Status shared.", "key_points": ["Nora — Today: API"], "decisions": [],
  "action_items": [{"owner": "Yann", "task": "Ask for staging logs", "due_date": null, "priority": "high"}],
  "next_meeting": "Tomorrow 9:30", "sentiment": "positive", "topics": ["Engineering"]})";

// The part of the warning that marks a reply which arrived but could not be read. A failed request
// shares only its beginning.
constexpr std::string_view kParseFailure =
    "Meeting summary failed, using fallback: gemini provider error (Ambiguous): Failed to parse structured response: ";

// The embedder factory just returns an error, as making a summary needs no embeddings.
class MeetingSummaryGenerationTest : public ::testing::Test {
 protected:
  FakeLanguageModelServer model_;
  std::shared_ptr<const GeminiClient> client_ = testing::make_test_client(model_);
  AiProcessor processor_{client_,
                         [] { return Result<std::shared_ptr<Embedder>>(error::Error::ai_processing("no embedder")); }};
};

TEST_F(MeetingSummaryGenerationTest, RepliesThatReadAndRepliesThatFallBack) {
  std::string without_optionals = std::string(kValidSummary);
  // Each piece includes its trailing comma and space, so the rest stays valid JSON. A piece that
  // is not found would make erase throw std::out_of_range.
  for (std::string_view key : {R"("date": "2025-03-04", )", R"("duration_minutes": 15, )",
                               R"("next_meeting": "Tomorrow 9:30", )"}) {
    without_optionals.erase(without_optionals.find(key), key.size());
  }
  std::string capitalised = std::string(kValidSummary);
  // 10 is the length of "positive" with its two quotes; only the capital letter differs
  // afterwards.
  capitalised.replace(capitalised.find("\"positive\""), 10, "\"Positive\"");
  // The array form must give its 11 values in the same order as the keys above, with null for an
  // absent date, duration or next meeting. A code fence or a capital in the sentiment is enough to
  // make the whole reply unreadable.
  const struct {
    const char* name;
    std::string reply;
    std::string title;  // "" for the fallback
  } cases[] = {
      {"valid", std::string(kValidSummary), "Daily standup"},
      {"without_date_duration_and_next_meeting", without_optionals, "Daily standup"},
      {"array_form",
       R"(["Array standup", null, null, ["Nora"], "S", [], [], [], null, "neutral", ["Engineering"]])",
       "Array standup"},
      {"fenced", "```json\n" + std::string(kValidSummary) + "\n```", ""},
      {"capitalised_sentiment", capitalised, ""},
  };
  // Under 500 bytes, so no cleanup request is sent and one scripted reply per case is enough. The
  // filler "euh" and the CRLF are there to tell the raw transcript from a cleaned one.
  const std::string transcript = "Standup du lundi\r\nNora: euh, today the API.";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::testing::LogCapture logs("orlix_ai::processor");
    model_.script({FakeLanguageModelServer::text_reply(c.reply)});
    const MeetingSummaryResult r = processor_.generate_meeting_summary(transcript, MeetingTemplateKind::Standup);
    std::vector<std::string> warned;
    for (const auto& line : logs.lines()) {
      if (line.level == log::Level::Warn) warned.push_back(line.message);
    }
    // An empty title marks a row that must end in the fallback; rows that read are finished here,
    // without a warning.
    if (!c.title.empty()) {
      EXPECT_EQ(r.title, c.title);
      EXPECT_TRUE(warned.empty());
      continue;
    }
    // The fallback comes from the raw transcript, not the cleaned one.
    EXPECT_EQ(r.title, "Standup du lundi");
    // The summary is the entire transcript, "euh" included, because it is shorter than the
    // fallback's limit of 500 characters.
    EXPECT_EQ(r.summary, transcript);
    EXPECT_EQ(r.sentiment, MeetingSentiment::Neutral);
    EXPECT_TRUE(r.participants.empty() && r.action_items.empty() && r.topics.empty());
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_TRUE(warned[0].starts_with(kParseFailure)) << warned[0];
  }

  // The loop checks only titles, so the optional fields and the priority are looked at here on a
  // reply that has them, and below on one without them.
  const MeetingSummaryResult full = [&] {
    model_.script({FakeLanguageModelServer::text_reply(kValidSummary)});
    return processor_.generate_meeting_summary(transcript, std::nullopt);
  }();
  EXPECT_EQ(full.duration_minutes, 15u);
  EXPECT_EQ(full.next_meeting, "Tomorrow 9:30");
  ASSERT_EQ(full.action_items.size(), 1u);
  EXPECT_EQ(full.action_items[0].priority, ActionItemPriority::High);

  model_.script({FakeLanguageModelServer::text_reply(without_optionals)});
  const MeetingSummaryResult bare = processor_.generate_meeting_summary(transcript, std::nullopt);
  EXPECT_FALSE(bare.date || bare.duration_minutes || bare.next_meeting);
}

TEST_F(MeetingSummaryGenerationTest, RequestCarriesTheTemplatePromptAndTheClientsDefaults) {
  // One reply for each call, used in the order of the calls.
  model_.script({FakeLanguageModelServer::text_reply(kValidSummary), FakeLanguageModelServer::text_reply(kValidSummary)});
  const std::string transcript = "Um, Nora: the API is done.";
  (void)processor_.generate_meeting_summary(transcript, MeetingTemplateKind::Retrospective);
  (void)processor_.generate_meeting_summary(transcript, std::nullopt);

  const auto bodies = model_.request_bodies();
  ASSERT_EQ(bodies.size(), 2u);  // a short transcript is only cleaned locally
  // The expected prompts are built from the output of the same local filler removal, so the test
  // does not depend on its exact rules.
  const std::string cleaned = processor::remove_fillers_local(transcript);
  EXPECT_EQ(bodies[0]["input"], MeetingTemplateKind(MeetingTemplateKind::Retrospective).format_prompt(cleaned));
  // Passing no template has the same effect as asking for Generic.
  EXPECT_EQ(bodies[1]["input"], MeetingTemplateKind(MeetingTemplateKind::Generic).format_prompt(cleaned));
  EXPECT_EQ(bodies[0]["generation_config"], (json::Value{{"max_output_tokens", 8192}, {"thinking_level", "low"}}));
  // The schema asks only for some object. Checking the fields is left to the reading of the reply,
  // which is why a wrong sentiment can still arrive and end in the fallback.
  EXPECT_EQ(bodies[0]["response_format"]["schema"], (json::Value{{"type", "object"}}));
  EXPECT_FALSE(bodies[0].contains("system_instruction"));
}

TEST_F(MeetingSummaryGenerationTest, LongTranscriptIsCleanedByTheModelFirst) {
  log::testing::LogCapture logs("orlix_ai::processor");
  // 6 + 600 = 606 characters, long enough for the model pass and equal to the first figure in the
  // expected log line.
  const std::string transcript = "Nora: " + std::string(600, 'x');
  // The order matters: the first reply answers the cleanup request and the second one the summary
  // request.
  model_.script({FakeLanguageModelServer::text_reply("Nora: cleaned."),
                 FakeLanguageModelServer::text_reply(kValidSummary)});
  const MeetingSummaryResult r = processor_.generate_meeting_summary(transcript, MeetingTemplateKind::OneOnOne);
  EXPECT_EQ(r.title, "Daily standup");
  const auto bodies = model_.request_bodies();
  ASSERT_EQ(bodies.size(), 2u);
  // The transcript follows the cleanup prompt directly. It has no fillers, so the text sent equals
  // the one passed in.
  EXPECT_EQ(bodies[0]["input"], std::string(TRANSCRIPT_CLEANUP_PROMPT) + transcript);
  EXPECT_EQ(bodies[1]["input"], MeetingTemplateKind(MeetingTemplateKind::OneOnOne).format_prompt("Nora: cleaned."));
  // 14 is the length of "Nora: cleaned.", the text that then goes into the summary prompt.
  EXPECT_TRUE(logs.has("Transcript cleanup: 606 chars -> 14 chars (kind=OneOnOne, llm_pass=true)"));
  EXPECT_TRUE(logs.has("Meeting summary generated: title='Daily standup', 2 participants, 1 action items"));
}

TEST_F(MeetingSummaryGenerationTest, FailedRequestsFallBackOnTheRawTranscript) {
  // 60 characters in 120 bytes: a title cut by bytes would lose half of them.
  const std::string multibyte_line = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "\u00E9";
    return s;
  }();
  // An empty cleanup_log means that the line is not checked for that row. In the last row 3 + 496
  // = 499 bytes go in and 496 remain without "um ", while the title still starts with "um " and
  // takes 57 more characters to reach 60.
  const struct {
    const char* name;
    std::string transcript;
    std::string title;
    std::string cleanup_log;
  } cases[] = {
      {"empty", "", "Meeting Recording", "Transcript cleanup: 0 chars -> 0 chars (kind=Generic, llm_pass=false)"},
      {"crlf_first_line", "Budget review\r\nuh, Alice: hi", "Budget review", ""},
      {"200_character_line_cut_to_60", std::string(200, 'x'), std::string(60, 'x'), ""},
      {"60_multibyte_characters_kept_whole", multibyte_line + "\nrest", multibyte_line, ""},
      // Shorter once cleaned, but under 500 bytes: the model never saw it.
      {"499_bytes_with_fillers", "um " + std::string(496, 'y'), "um " + std::string(57, 'y'),
       "Transcript cleanup: 499 chars -> 496 chars (kind=Generic, llm_pass=false)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::testing::LogCapture logs("orlix_ai::processor");
    // A single failure is enough, since these transcripts are too short for a cleanup request and
    // only the summary is asked for.
    model_.script({{.status = 503, .body = "unavailable"}});
    const MeetingSummaryResult r = processor_.generate_meeting_summary(c.transcript, std::nullopt);
    EXPECT_EQ(r.title, c.title);
    // The transcripts here stay under 500 characters, so the fallback returns them uncut and with
    // their fillers.
    EXPECT_EQ(r.summary, c.transcript);
    if (!c.cleanup_log.empty()) {
      EXPECT_TRUE(logs.has(c.cleanup_log)) << logs.messages().front();
    }
    // The failure has to be the last message, after the cleanup line: the local cleanup runs
    // before the request that fails.
    EXPECT_TRUE(logs.messages().back().starts_with("Meeting summary failed, using fallback: gemini provider error"))
        << logs.messages().back();
  }
}

}  // namespace
}  // namespace orlix::ai
