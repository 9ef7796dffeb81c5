/*
 * Checks the catalogue of meeting templates and the prompts built from them. Ids must parse back
 * to their kind, and each kind's template must keep a shared skeleton with one transcript
 * placeholder. The examples inside the templates are fed to the real summary reader, so a change
 * to the summary format that leaves an example behind fails here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "orlix/ai/meeting_summary_result.h"
#include "orlix/ai/meeting_template.h"

namespace orlix::ai {
namespace {

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" is found twice in "aaa".
std::size_t count(std::string_view text, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// The texts between "<output>\n" and "\n</output>".
std::vector<std::string_view> example_outputs(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t at = text.find("<output>\n"); at != std::string_view::npos; at = text.find("<output>\n", at + 1)) {
    // "<output>\n" is 9 characters long.
    const std::size_t start = at + 9;
    // The views point into text, which has to outlive them. Without a closing tag, find gives npos
    // and substr runs to the end of the text, so the JSON reader would then reject the example.
    out.push_back(text.substr(start, text.find("\n</output>", start) - start));
  }
  return out;
}

TEST(MeetingTemplateKind, ParsesExactIdsOnly) {
  struct Case {
    std::string_view id;
    std::optional<MeetingTemplateKind> expect;
  };
  const Case cases[] = {
      {"one_on_one", MeetingTemplateKind::OneOnOne}, {"One_On_One", std::nullopt}, {" standup", std::nullopt},
      {"1:1 Meeting", std::nullopt},                  {"", std::nullopt},           {"lecture", MeetingTemplateKind::Lecture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(MeetingTemplateKind::parse(c.id), c.expect);
  }
  // Runs over the whole list, so a new kind whose id does not parse back fails without a row of
  // its own.
  for (MeetingTemplateKind kind : MeetingTemplateKind::all) {
    SCOPED_TRACE(kind.id());
    EXPECT_EQ(MeetingTemplateKind::parse(kind.id()), kind);
  }
}

TEST(MeetingTemplateKind, ListsTheCatalogue) {
  const MeetingTemplateKind one_on_one = MeetingTemplateKind::OneOnOne;
  EXPECT_EQ(one_on_one.name(), "1:1 Meeting");
  EXPECT_EQ(one_on_one.icon(), "\U0001F465");
  EXPECT_EQ(one_on_one.description(), "Commitments, blockers, feedback, next checkpoint");
  EXPECT_EQ(one_on_one.debug_name(), "OneOnOne");
  const MeetingTemplateKind generic = MeetingTemplateKind::Generic;
  // The second code point is a variation selector. It is hard to see in an editor, but the
  // comparison fails without it.
  EXPECT_EQ(generic.icon(), "\U0001F5D2\uFE0F");
  EXPECT_EQ(MeetingTemplateKind(MeetingTemplateKind::Lecture).name(), "Lecture / Talk");
}

TEST(SpeakerIdentityRules, AreFourLinesWithoutAFinalBreak) {
  EXPECT_EQ(count(SPEAKER_IDENTITY_RULES, "\n"), 3u);
  EXPECT_TRUE(SPEAKER_IDENTITY_RULES.starts_with("Speaker identity rules:\n- Resolve a diarization label"));
  EXPECT_TRUE(SPEAKER_IDENTITY_RULES.ends_with("stereotype, or one ambiguous mention."));
}

class TemplatePrompt : public ::testing::TestWithParam<MeetingTemplateKind::Kind> {};

TEST_P(TemplatePrompt, PutsTheTranscriptOnTopAndTheSpeakerRulesLast) {
  const MeetingTemplateKind kind = GetParam();
  // The transcript contains the placeholder itself. Were the replaced text scanned again, the
  // transcript would appear twice in the prompt.
  const std::string transcript = "Alice: we ship {transcription} on Friday";
  const std::string prompt = kind.format_prompt(transcript);
  EXPECT_TRUE(prompt.starts_with("<transcript>\n" + transcript + "\n</transcript>\n\n<role>"));
  EXPECT_EQ(count(prompt, transcript), 1u);
  EXPECT_EQ(count(prompt, "{transcription}"), 1u);  // only the transcript's own, not expanded again
  EXPECT_TRUE(prompt.ends_with("</examples>\n\n" + std::string(SPEAKER_IDENTITY_RULES)));
}

TEST_P(TemplatePrompt, FollowsTheSharedSkeleton) {
  const std::string_view text = MeetingTemplateKind(GetParam()).prompt_template();
  // The counts cover the whole template, so an example must not repeat the placeholder or any of
  // the markers below, not even a line starting with "5. ".
  EXPECT_EQ(count(text, "{transcription}"), 1u);
  EXPECT_TRUE(text.ends_with("</examples>"));
  for (std::string_view line :
       {"<role>", "</role>", "<context>", "</context>", "<output_schema>", "</output_schema>",
        "<instructions>\n1. Respond in the same language as the transcript above.\n"
        "2. Return your response as a single raw JSON object. Do not wrap it in markdown code fences or add any "
        "text outside the JSON.\n3. ",
        "\n5. ", "</instructions>", "  \"duration_minutes\": number|null,",
        "  \"sentiment\": \"positive|neutral|negative|mixed\","}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(count(text, line), 1u);
  }
  EXPECT_EQ(count(text, "<example>"), 3u);
}

TEST_P(TemplatePrompt, ExamplesAreSummariesTheReaderAccepts) {
  const auto outputs = example_outputs(MeetingTemplateKind(GetParam()).prompt_template());
  // Stops a template without examples from passing with an empty loop.
  ASSERT_EQ(outputs.size(), 3u);
  for (std::string_view output : outputs) {
    const auto summary = read_meeting_summary_result(output);
    ASSERT_TRUE(summary.has_value()) << summary.error().to_string() << "\n" << output;
    EXPECT_FALSE(summary->title.empty());
  }
}

// GoogleTest allows only letters, digits and underscores here, so a display name such as "1:1
// Meeting" would not do.
INSTANTIATE_TEST_SUITE_P(MeetingTemplates, TemplatePrompt, ::testing::ValuesIn(MeetingTemplateKind::all),
                         [](const auto& info) { return std::string(MeetingTemplateKind(info.param).debug_name()); });

}  // namespace
}  // namespace orlix::ai
