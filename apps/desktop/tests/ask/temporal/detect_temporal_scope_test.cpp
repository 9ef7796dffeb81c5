// Periods named in questions, computed in named zones: Paris for the phrase families, Havana for the days
// whose midnight the clocks skip or repeat.
#include "ask/temporal/detect_temporal_scope.h"

#include <gtest/gtest.h>

#include <string>

#include "ask/temporal/date_phrases.h"
#include "orlix/core/testing/zone_scope.h"

namespace orlix::ask::temporal {
namespace {

using time::testing::ZoneScope;

time::Timestamp at(std::string_view rfc3339) { return time::parse_rfc3339(rfc3339).value(); }

// "label start end" in UTC, or "none".
std::string describe(const std::optional<ask::temporal::TemporalScope>& scope) {
  if (!scope) return "none";
  return std::string(scope->label) + " " + time::format_timestamp(scope->start, time::UtcDesignator::Z) + " " +
         time::format_timestamp(scope->end, time::UtcDesignator::Z);
}

struct ScopeCase {
  const char* question;
  const char* expected;
};

void expect_scopes(time::Timestamp reference, std::initializer_list<ScopeCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(describe(ask::temporal::detect_temporal_scope(c.question, reference)), c.expected);
  }
}

TEST(DetectTemporalScopeTest, PhraseFamiliesInParisOnSundayTenthOfMarch2024) {
  ZoneScope zone("Europe/Paris");
  // Noon in Paris (UTC+1) on Sunday 2024-03-10.
  expect_scopes(at("2024-03-10T11:00:00Z"), {
      {"C'était avant-hier", "day_before_yesterday 2024-03-07T23:00:00Z 2024-03-08T22:59:59Z"},
      {"avant hier", "day_before_yesterday 2024-03-07T23:00:00Z 2024-03-08T22:59:59Z"},
      {"Qu'ai-je fait hier ?", "yesterday 2024-03-08T23:00:00Z 2024-03-09T22:59:59Z"},
      {"Qu'ai-je fait aujourd\u2019hui ?", "today 2024-03-09T23:00:00Z 2024-03-10T22:59:59Z"},
      {"notes from this morning", "today 2024-03-09T23:00:00Z 2024-03-10T22:59:59Z"},
      {"hier et la semaine derniere", "yesterday 2024-03-08T23:00:00Z 2024-03-09T22:59:59Z"},
      {"last week and today", "today 2024-03-09T23:00:00Z 2024-03-10T22:59:59Z"},
      {"cette semaine", "this_week 2024-03-03T23:00:00Z 2024-03-10T22:59:59Z"},
      {"la semaine dernière", "last_week 2024-02-25T23:00:00Z 2024-03-03T22:59:59Z"},
      {"les 7 derniers jours", "last_seven_days 2024-03-03T23:00:00Z 2024-03-10T22:59:59Z"},
      {"over the past few days", "last_few_days 2024-03-06T23:00:00Z 2024-03-10T22:59:59Z"},
      {"ce mois-ci", "this_month 2024-02-29T23:00:00Z 2024-03-10T22:59:59Z"},
      {"le 12 mars", "named_day 2023-03-11T23:00:00Z 2023-03-12T22:59:59Z"},
      {"march the 5th", "named_day 2024-03-04T23:00:00Z 2024-03-05T22:59:59Z"},
      {"mars", "named_month 2024-02-29T23:00:00Z 2024-03-10T22:59:59Z"},
      {"fevrier", "named_month 2024-01-31T23:00:00Z 2024-02-29T22:59:59Z"},
      {"en décembre", "named_month 2023-11-30T23:00:00Z 2023-12-31T22:59:59Z"},
      {"12 mars 2024", "named_day 2024-03-11T23:00:00Z 2024-03-12T22:59:59Z"},
      {"31 fevrier", "none"},
      {"le 12", "day_of_month 2024-02-11T23:00:00Z 2024-02-12T22:59:59Z"},
      {"on the 3rd", "day_of_month 2024-03-02T23:00:00Z 2024-03-03T22:59:59Z"},
      {"le 31", "none"},  // February 2024 has no 31st, and no other month is tried
      {"you may want", "none"},
      {"in may", "named_month 2023-04-30T22:00:00Z 2023-05-31T21:59:59Z"},
      {"may 2023", "named_month 2023-04-30T22:00:00Z 2023-05-31T21:59:59Z"},
      {"3rd of may 2023", "named_day 2023-05-02T22:00:00Z 2023-05-03T21:59:59Z"},
      {"3rd of may", "none"},  // "may" after "of" is not taken for the month
      {"hierarchie", "none"},
      {"what did I do?", "none"},
      {"", "none"},
  });
}

TEST(DetectTemporalScopeTest, WeeksSeenFromAMonday) {
  ZoneScope zone("Europe/Paris");
  expect_scopes(at("2024-03-11T11:00:00Z"), {
      {"this week", "this_week 2024-03-10T23:00:00Z 2024-03-11T22:59:59Z"},
      {"last week", "last_week 2024-03-03T23:00:00Z 2024-03-10T22:59:59Z"},
  });
}

TEST(DetectTemporalScopeTest, SkippedAndRepeatedMidnightsInHavana) {
  ZoneScope zone("America/Havana");
  // On 2024-03-10 the clocks jump from 00:00 to 01:00: the day has no midnight to start from.
  expect_scopes(at("2024-03-10T16:00:00Z"), {
      {"today", "today 2024-03-10T16:00:00Z 2024-03-11T03:59:59Z"},
      {"le 10 mars", "none"},
      {"le 10", "none"},
      // The day before ends when the clocks jump, not at its own midnight: the window keeps the whole day.
      {"hier", "yesterday 2024-03-09T05:00:00Z 2024-03-10T04:59:59Z"},
  });
  // On 2024-11-03 the clocks go back from 01:00 to 00:00: the earlier midnight starts the day.
  expect_scopes(at("2024-11-03T18:00:00Z"), {
      {"today", "today 2024-11-03T04:00:00Z 2024-11-04T04:59:59Z"},
      {"le 3", "day_of_month 2024-11-03T04:00:00Z 2024-11-04T04:59:59Z"},
  });
}

TEST(DetectTemporalScopeTest, DayAndPhraseHelpers) {
  EXPECT_TRUE(ask::temporal::contains_phrase("c'etait avant-hier ?", "avant hier"));
  EXPECT_FALSE(ask::temporal::contains_phrase("hierarchie", "hier"));
  EXPECT_FALSE(ask::temporal::contains_phrase("anything", " - "));  // a phrase without tokens never matches
  EXPECT_EQ(ask::temporal::normalize_temporal_text("AUJOURD\u2019HUI Février Ça"), "aujourd'hui fevrier ça");

  const struct {
    const char* token;
    std::optional<unsigned> day;
  } days[] = {{"12th", 12}, {"1er", 1}, {"031", 31}, {"32", std::nullopt}, {"0", std::nullopt},
              {"x1", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const auto& c : days) EXPECT_EQ(ask::temporal::parse_day_token(c.token), c.day) << c.token;

  EXPECT_EQ(ask::temporal::find_day_near_month("le 3 de mars", 3), 3u);
  EXPECT_EQ(ask::temporal::find_day_near_month("mars le 12", 3), 12u);
  EXPECT_EQ(ask::temporal::find_day_near_month("you may 4", 5), 4u);  // "may" counts here without a cue
  EXPECT_EQ(ask::temporal::find_day_near_month("mars prochain", 3), std::nullopt);
  EXPECT_EQ(ask::temporal::find_year("en 1899 ou 2201, puis 2024"), 2024);
}

}  // namespace
}  // namespace orlix::ask::temporal
