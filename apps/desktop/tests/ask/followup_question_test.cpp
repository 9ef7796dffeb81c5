// Follow-up detection, its signals, the rewrite of a follow-up and the period of a turn, on questions as users
// type or dictate them. Periods are read in Paris on Sunday 2024-03-10 at noon.
#include "ask/followup_question.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ask/followup_rewrite.h"
#include "orlix/core/testing/zone_scope.h"
#include "orlix/core/words.h"

namespace orlix::ask {
namespace {

const time::Timestamp kFollowupNow = time::parse_rfc3339("2024-03-10T11:00:00Z").value();

class FollowupTest : public ::testing::Test {
 protected:
  time::testing::ZoneScope zone_{"Europe/Paris"};
};

TEST_F(FollowupTest, DecidesFollowupsInStepOrder) {
  const struct {
    const char* question;
    bool followup;
  } cases[] = {
      {"Et hier ?", true},                       // the continuation names a period
      {"Et la réunion avec Paul ?", false},      // a connective and a new subject, decided without the fallback
      {"et le squat ?", true},                   // an exercise
      {"and how many reps?", true},              // a metric and a count
      {"et les risques ?", true},                // a detail request
      {"et ensuite", true},                      // a bare continuation
      {"and why did it fail", true},             // a question word after the connective
      {"et le dernier", true},                   // a reference after the connective
      {"Pourquoi ?", true},                      // the exact list of bare questions
      {"où ?", true},
      {"how", false},                            // only counts after a connective
      {"when exactly", true},
      {"Montre-moi une autre séance", true},     // another workout
      {"Montre-moi une autre séance de sport que celle que tu viens de me montrer pour voir", false},
      {"ça marche comment ?", true},             // an opening pronoun
      {"it was good", true},
      {"ok", false},                             // two bytes: straight to the fallback
      {"What did I do yesterday?", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(ask::question_is_followup(c.question, kFollowupNow), c.followup);
  }
}

TEST_F(FollowupTest, DetailFollowupsUseOnlyTheirVocabulary) {
  const struct {
    const char* question;
    bool detail;
  } cases[] = {
      {"et les risques ?", true},
      {"next steps", true},
      {"quelles décisions ?", true},
      {"quels sont les points clés à retenir", true},
      {"quelles décisions pour Paul ?", false},  // "pour" and "paul" are not in the vocabulary
      {"key", false},                            // no trigger word
      {"et alors les actions quelles sont les decisions prises", false},  // nine words
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(ask::question_is_detail_followup(c.question), c.detail);
  }
}

TEST_F(FollowupTest, SignalsOfTheContinuation) {
  using S = ask::FollowupSignals;
  const struct {
    const char* question;
    ask::FollowupSignals signals;
  } cases[] = {
      {"Et le squat ?", S{.names_exercise = true}},
      {"and bench press", S{.names_exercise = true}},
      {"Et en natation ?", S{.names_sport = true}},
      {"Et hier ?", S{.has_time_window = true}},
      {"et combien de reps", S{.mentions_metric = true, .asks_when_or_count = true}},
      {"quel jour", S{.asks_when_or_count = true}},
      {"et la réunion avec Paul", S{}},
      {"et", S{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(ask::structured_memory_followup_signals(c.question, kFollowupNow), c.signals);
  }
  EXPECT_FALSE(S{}.any());
  EXPECT_TRUE(S{.asks_when_or_count = true}.any());
}

TEST_F(FollowupTest, RewritesAFollowupAfterThePreviousUserQuestion) {
  const std::vector<ask::QATurn> history = {{.role = "user", .text = "  Qu'ai-je fait lundi ?  "},
                                       {.role = "assistant", .text = "Vous avez vu Paul."}};
  const std::string long_followup = "et hier " + std::string(1989, 'a');  // 1997 characters
  const std::string near_limit = "et hier " + std::string(1988, 'a');     // 1996 characters
  const struct {
    const char* name;
    std::string question;
    std::vector<ask::QATurn> history;
    std::string expected;
  } cases[] = {
      {"joined", " et hier ? ", history, "Qu'ai-je fait lundi ? \u2014 et hier ?"},
      {"not a follow-up", " Budget review status ", history, "Budget review status"},
      {"no history", "et hier ?", {}, "et hier ?"},
      {"no user turn", "et hier ?", {{.role = "assistant", .text = "x"}}, "et hier ?"},
      {"role is exact", "et hier ?", {{.role = "User", .text = "x"}}, "et hier ?"},
      {"newest user turn blank", "et hier ?",
       {{.role = "user", .text = "older"}, {.role = "user", .text = "  "}, {.role = "assistant", .text = "x"}},
       "et hier ?"},
      {"1997 characters stay alone", long_followup, history, long_followup},
      {"cut to 2000 characters", long_followup + "bbbb", history, long_followup + "bb\u2026"},
      {"previous text cut to fit", near_limit, history, "\u2026 \u2014 " + near_limit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string rewritten = ask::rewrite_followup_question(c.question, c.history, kFollowupNow);
    EXPECT_EQ(rewritten, c.expected);
    EXPECT_LE(text::count_code_points(rewritten), 2000u);
  }
}

TEST_F(FollowupTest, ScopeIsExplicitBeforeInherited) {
  const auto label = [](const std::optional<ask::ResolvedTemporalScope>& r) -> std::string {
    if (!r) return "none";
    return std::string(r->scope.label) + (r->origin == ScopeOrigin::Explicit ? " explicit" : " inherited");
  };
  const struct {
    const char* question;
    const char* rewritten;
    const char* expected;
  } cases[] = {
      {"Et hier ?", "notes de la semaine derniere \u2014 Et hier ?", "yesterday explicit"},
      {"et les décisions ?", "notes de la semaine derniere \u2014 et les décisions ?", "last_week inherited"},
      {"Budget review status", "la semaine derniere", "none"},  // not a follow-up: nothing inherited
      {"et les décisions ?", "et les décisions ?", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(label(ask::resolve_temporal_scope(c.question, c.rewritten, kFollowupNow)), c.expected);
  }
}

}  // namespace
}  // namespace orlix::ask
