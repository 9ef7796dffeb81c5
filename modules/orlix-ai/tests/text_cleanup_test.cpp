/*
 * Checks two clean-ups of text that run without a model: dropping spoken fillers, and cutting
 * metadata lines off the end of a reply. Both are driven by tables of input and expected output,
 * and the last test covers the value classifiers for language codes and confidences.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "orlix/ai/filler_removal.h"
#include "orlix/ai/text_cleanup.h"

namespace orlix::ai {
namespace {

struct TextCase {
  std::string_view input;
  std::string_view expect;
};

TEST(RemoveFillersLocal, RemovesWholeFillersAndRepairsSpacing) {
  // Fillers match as whole words in any case, so "umbrella" and "bench" stay although they begin
  // with "um" and "ben". Every run of white space becomes one blank, which also joins paragraphs,
  // and a blank before a comma or an exclamation mark goes.
  const TextCase cases[] = {
      {"Um, so the plan works", ", so the plan works"},        // the comma after a leading filler stays
      {"I went, uh, home", "I went,, home"},                    // the commas close up around the filler
      {"You Know it's fine, I MEAN really, Tu Vois, TU SAIS", "it's fine, really,,"},
      {"Ben called about the umbrella and the bench", "called about the umbrella and the bench"},
      {"Hmmm ok, ummm sure", "ok, sure"},
      {"euh bah ben voilà", "voilà"},
      {"Um, I mean the   report is , uh, ready", ", the report is,, ready"},
      {"first paragraph\n\nsecond paragraph", "first paragraph second paragraph"},
      {"before\num\nafter", "before after"},
      {"Été  chargé !", "Été chargé!"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(processor::remove_fillers_local(c.input), c.expect);
  }
}

TEST(StripTrailingAnalyticsLines, RemovesOnlyTheTrailingRunOfArtefacts) {
  // Lines are dropped from the end up to the first one that is no artefact, so "Summary:" stops
  // the run. Some labels depend on their value: "Subject: N/A" goes while a real subject stays.
  const TextCase cases[] = {
      {"Call Anna tomorrow.\n\nTags: work, calls\nConfidence: 92%", "Call Anna tomorrow."},
      {"Hello team.\nSubject: Budget review", "Hello team.\nSubject: Budget review"},
      {"Hello team.\nSubject: N/A", "Hello team."},
      {"Hello team.\nrecipient: <null>", "Hello team."},
      {"Notes from today.\nSummary:\n- Tags: planning", "Notes from today.\nSummary:"},
      {"  Tags: work \n", "Tags: work"},                      // nothing would remain: the whole text, trimmed
      {"Text.\nTags: work\n\n", "Text.\nTags: work\n\n"},      // the last line is blank
      {"Bonjour.\nLanguage: French", "Bonjour.\nLanguage: French"},
      {"Bonjour.\nLanguage: fr-CA", "Bonjour."},
      {"Text.\n\u2022 content_type: note\r\n* confidence: 0.9", "Text."},
      {"Text.\nConfidence: high", "Text.\nConfidence: high"},
      {"Text.\nConfidence: 0.9 (est.)", "Text.\nConfidence: 0.9 (est.)"},
      {"Text.\nData collection: enabled", "Text."},
      {"Text.\nDETECTED MODE", "Text."},
      {"Text.\n-tags: x", "Text.\n-tags: x"},                  // a dash without its blank is no bullet
      {"Line one\nLine two", "Line one\nLine two"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(text_cleanup::strip_trailing_analytics_lines(c.input), c.expect);
  }
}

TEST(StripTrailingAnalyticsLines, ClassifiesLanguageCodesAndConfidences) {
  struct ValueCase {
    std::string_view value;
    bool expect;
  };
  // Accepted are two lowercase letters, alone or followed by a hyphen and two letters of either
  // case.
  const ValueCase languages[] = {{"fr", true},     {"en-us", true},    {"en-US", true}, {"fra", false},
                                 {"french", false}, {"fr-", false},     {"fr-ca-x", false}, {"FR", false},
                                 {"", false},       {"fr-caa", false}};
  for (const auto& c : languages) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(text_cleanup::is_language_code_value(c.value), c.expect);
  }
  // Trailing percent signs are ignored and the rest must be a complete floating-point number:
  // "92%%" passes as 92, "%" leaves nothing to read, and "1e" lacks its exponent.
  const ValueCase confidences[] = {{"0.92", true}, {"92%", true},  {"92%%", true}, {"9.2e-1", true}, {"NaN", true},
                                   {"-inf", true}, {"1.", true},   {".5", true},   {"high", false},  {"%", false},
                                   {".", false},   {"", false},    {"1e", false},  {"0.9 (est.)", false}};
  for (const auto& c : confidences) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(text_cleanup::is_confidence_value(c.value), c.expect);
  }
}

}  // namespace
}  // namespace orlix::ai
