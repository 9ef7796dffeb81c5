/*
 * Runs tables of French and English questions through question_follows_cited_memory, which decides
 * from the text alone whether a question is a follow-up. The tables feed one parameterized test,
 * so a new row needs only a question and its verdict.
 */
#include "orlix/core/ask_memory.h"

#include <gtest/gtest.h>

namespace orlix::ask_memory {
namespace {

struct Case {
  std::string_view question;
  bool follow_up;
};

class FollowUpTest : public ::testing::TestWithParam<Case> {};

TEST_P(FollowUpTest, ClassifiesTheQuestion) {
  EXPECT_EQ(question_follows_cited_memory(GetParam().question), GetParam().follow_up) << GetParam().question;
}

// A bare question word counts as a follow-up, but naming a subject cancels it: "C'est quand ?" is
// true, "C'est quand la réunion ?" is false. Capitals and missing accents do not stop a match.
const Case kBareAndCEst[] = {
    {"", false},
    {"  ", false},
    {"Pourquoi ?", true},
    {"WHY?", true},
    {"Why did the budget change?", false},
    {"how many exactly", true},
    {"C'est quand ?", true},
    {"C'était où exactement ?", true},
    {"c'est quoi ça", true},
    {"C'est quand la réunion ?", false},
    {"Quand était-ce ?", true},
    {"c'etait qui deja", true},
};
INSTANTIATE_TEST_SUITE_P(BareAndCEst, FollowUpTest, ::testing::ValuesIn(kBareAndCEst));

const Case kOrdinalsAndSections[] = {
    {"Le premier", true},
    {"the last", true},
    {"the last meeting", false},
    {"Quels sont les risques ?", true},
    {"Actions à faire ?", true},
    {"What are the next steps?", false},  // "are" is outside the section-request words
    {"décisions prises", true},
    {"les risques du projet", false},
};
INSTANTIATE_TEST_SUITE_P(OrdinalsAndSections, FollowUpTest, ::testing::ValuesIn(kOrdinalsAndSections));

// A connector needs something to go with it: "et" alone is false and "et le premier" is true,
// while "Et le budget ?", which brings its own subject, is false.
const Case kPronounsAndConnectors[] = {
    {"Elle a dit quoi ?", true},
    {"Il", true},
    {"ça veut dire quoi", true},
    {"Et ensuite ?", true},
    {"And then what?", true},
    {"et aujourd'hui ?", true},
    {"Et pourquoi ?", true},
    {"Et le budget ?", false},
    {"et hierarchie", true},  // continuation phrases are plain prefixes
    {"et", false},
    {"et le premier", true},
    {"et ça alors dis moi pourquoi tu as dit ça hier", false},  // 11 words
    {"et ça alors dis moi pourquoi tu as dit ça", true},        // 10 words
};
INSTANTIATE_TEST_SUITE_P(PronounsAndConnectors, FollowUpTest, ::testing::ValuesIn(kPronounsAndConnectors));

}  // namespace
}  // namespace orlix::ask_memory
