#include "orlix/core/language.h"

#include <gtest/gtest.h>

namespace orlix::language {
namespace {

TEST(QuestionLanguage, FrenchByAccentOrByMoreFrenchWords) {
  struct Case {
    std::string_view question;
    bool french;
  };
  const Case kCases[] = {
      {"", false},
      {"   ", false},
      {"Résumé", true},  // an accent decides whatever the words
      {"Où", true},
      {"ÇA", true},  // upper-case accented letters count once lowercased
      {"the meeting was good, merci à toi", true},
      {"Qu'est-ce que j'ai fait hier ?", true},  // est, fait, hier
      {"What did I do yesterday?", false},       // what, did, do, yesterday
      {"le meeting", true},                      // 1 against 0
      {"the meeting le", false},                 // a tie is English
      {"le le le the", false},                   // repeated words count once
      {"budget Q3", false},                      // no listed word
      {"combien de taches sur mon projet", true},
      {"How many tasks do I have today", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(question_is_french(c.question), c.french);
  }
}

}  // namespace
}  // namespace orlix::language
