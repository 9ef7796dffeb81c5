#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "orlix/db/repository/note_search.h"

namespace orlix::db::notes {
namespace {

TEST(BuildFts5Query, KeepsUpToEightQuotedTermsOfThreeCharactersOrMore) {
  struct Case {
    const char* name;
    std::string input;
    std::optional<std::string> expect;
  };
  const Case kCases[] = {
      {"empty", "", std::nullopt},
      {"blank", "  \t ", std::nullopt},
      {"only short words", "a de la", std::nullopt},
      {"only punctuation", "?! -- ...", std::nullopt},
      {"stop word dropped, long word is a prefix", "the meeting", R"("meeting"*)"},
      {"short words whole, long word prefix, input case kept", "API plan budget",
       R"("API" OR "plan" OR "budget"*)"},
      {"stop words in any ASCII case", "The THE the", std::nullopt},
      {"French stop words", "Quelles leurs cette", std::nullopt},
      {"seven characters but eight bytes", "Réunion", R"("Réunion"*)"},
      {"three characters but five bytes", "été", R"("été")"},
      {"underscore and hyphen separate", "snake_case e-mail", R"("snake"* OR "case" OR "mail")"},
      {"numbers", "2024 12345", R"("2024" OR "12345"*)"},
      {"duplicates kept", "note note", R"("note" OR "note")"},
      {"ten terms give the first eight",
       "alpha bravo charlie delta echo foxtrot golf hotel india juliet",
       R"("alpha"* OR "bravo"* OR "charlie"* OR "delta"* OR "echo" OR "foxtrot"* OR "golf" OR "hotel"*)"},
      {"dropped words do not count towards eight",
       "the one two three four five six seven eight nine",
       R"("one" OR "two" OR "three"* OR "four" OR "five" OR "six" OR "seven"* OR "eight"*)"},
      {"quotes and FTS syntax never reach the expression", R"(budget" OR NEAR(x*) AND "plan)",
       R"("budget"* OR "NEAR" OR "plan")"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build_fts5_query(c.input), c.expect);
  }
}

}  // namespace
}  // namespace orlix::db::notes
