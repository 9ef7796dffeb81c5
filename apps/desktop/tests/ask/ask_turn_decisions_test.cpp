// The decisions Ask takes for a turn before it retrieves notes: the memory skill, task focus, grounding, the
// reranker switch and the answer for an empty period. Follow-up tests read periods in Paris on 2024-03-10.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ask/empty_window_answer.h"
#include "ask/grounding.h"
#include "ask/local_reranker_switch.h"
#include "ask/memory_skill.h"
#include "ask/task_focus.h"
#include "ask/temporal/detect_temporal_scope.h"
#include "orlix/core/testing/zone_scope.h"

namespace orlix::ask {
namespace {

using Kind = MemorySkill::Kind;
using Ids = std::vector<std::int64_t>;

// Noon in Paris, which is one hour ahead of UTC on this date. "hier" is therefore 9 March, well
// clear of midnight in either zone.
const time::Timestamp kNow = time::parse_rfc3339("2024-03-10T11:00:00Z").value();

class AskTurnDecisionsTest : public ::testing::Test {
 protected:
  // Holds the local zone for the length of each test. Without it the day limits of the detected
  // periods would depend on the machine's own zone.
  time::testing::ZoneScope zone_{"Europe/Paris"};
};

// The phrase must contain a period that the detector knows, as value() has nothing to give
// otherwise. The origin is set by hand, so the same dates can be tried as the question's own
// period and as one carried over from an earlier turn.
std::optional<ask::ResolvedTemporalScope> scope_of(const char* phrase, ask::ScopeOrigin origin) {
  return ask::ResolvedTemporalScope{ask::temporal::detect_temporal_scope(phrase, kNow).value(), origin};
}

TEST_F(AskTurnDecisionsTest, SelectsTheMemorySkill) {
  const std::optional<ask::ResolvedTemporalScope> none;
  const auto yesterday = scope_of("hier", ScopeOrigin::Explicit);
  const auto inherited = scope_of("hier", ScopeOrigin::Inherited);
  // The ids mix a repeat with 0 and a negative number. 7, 3, 7, 0, -2 must come out as 7, 3: first
  // mention decides the order.
  const std::vector<ask::QATurn> after_answer = {{.role = "user", .text = "budget ?"},
                                            {.role = "assistant", .text = "...", .note_ids = {7, 3, 7, 0, -2}}};
  const std::vector<ask::QATurn> after_user = {{.role = "user", .text = "budget ?"}};
  // Two ids more than a source follow-up may carry, so the expected list is the first 12 and ids
  // 13 and 14 fall away.
  Ids fourteen;
  for (std::int64_t id = 1; id <= 14; ++id) fourteen.push_back(id);
  const std::vector<ask::QATurn> many_cited = {{.role = "assistant", .note_ids = fourteen}};
  const std::vector<ask::QATurn> nothing_cited = {{.role = "assistant", .note_ids = {0, -1}}};
  const struct {
    const char* name;
    const char* question;
    std::vector<ask::QATurn> history;
    std::optional<ask::ResolvedTemporalScope> scope;
    ask::MemorySkill expected;
  } cases[] = {
      {"cited notes, repeats and non-positive ids dropped", "et les décisions ?", after_answer, none,
       {Kind::SourceFollowup, {7, 3}}},
      {"an inherited period still re-reads the sources", "et les décisions ?", after_answer, inherited,
       {Kind::SourceFollowup, {7, 3}}},
      {"at most 12 cited notes", "pourquoi ?", many_cited, none,
       {Kind::SourceFollowup, Ids(fourteen.begin(), fourteen.begin() + 12)}},
      {"after a user turn", "et les décisions ?", after_user, none, {Kind::Search, {}}},
      {"no positive cited id", "et les décisions ?", nothing_cited, none, {Kind::Search, {}}},
      {"own period: no source follow-up", "et hier ?", after_answer, yesterday, {Kind::Search, {}}},
      {"not a listed overview phrase", "Qu'ai-je fait hier ?", {}, yesterday, {Kind::Search, {}}},
      {"overview with a period", "qu'est-ce que j'ai fait hier", {}, yesterday, {Kind::TimelineOverview, {}}},
      {"overview without a period", "what did I do", {}, none, {Kind::Search, {}}},
      {"what happened on a day", "Qu'est-ce qui s'est passé le 3 ?", {}, scope_of("le 3", ScopeOrigin::Explicit),
       {Kind::TimelineOverview, {}}},
      {"what happened with someone", "qu'est-ce qui s'est passé avec Paul ?", {}, yesterday, {Kind::Search, {}}},
      {"my notes without a period", "resume my notes", {}, none, {Kind::TimelineOverview, {}}},
      {"my notes without a request word", "my notes about Paul", {}, none, {Kind::Search, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ask::select_memory_skill(c.question, c.history, c.scope, kNow), c.expected);
  }
  // The labels are compared as literal text, so renaming one shows up here.
  EXPECT_EQ((ask::MemorySkill{Kind::TimelineOverview, {}}.label()), "timeline_overview");
  EXPECT_EQ((ask::MemorySkill{Kind::SourceFollowup, {1}}.label()), "source_followup");
}

TEST_F(AskTurnDecisionsTest, FocusesOnTasks) {
  // A task word alone is not enough: "mes tâches" fails, while "tasks overdue" passes because it
  // adds urgency. A word for a meeting overrules both, so urgent tasks "de la réunion" stay an
  // ordinary question.
  const struct {
    const char* text;
    bool asks;
  } asks[] = {
      {"Quelles tâches sont urgentes ?", true},
      {"les tâches urgentes de la réunion", false},  // " reunion " points at a meeting
      {"what should i do today", true},
      {"tasks overdue", true},
      {"mes tâches", false},                          // no urgency or next-step word
      {"quelles sont mes priorités", true},
      {"to do list for next week", true},             // " to do " and " next "
  };
  for (const auto& c : asks) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ask::question_asks_about_tasks(c.text), c.asks);
  }

  // Default-constructed, this takes the place of a turn with no sources to re-read.
  const ask::MemorySkill search;
  const ask::MemorySkill sources{Kind::SourceFollowup, {4}};
  const std::optional<ask::ResolvedTemporalScope> none;
  const auto explicit_scope = scope_of("hier", ScopeOrigin::Explicit);
  // The earlier answer cites a task and no note, so the focus in the last follow-up row can come
  // from the task id alone.
  const std::vector<ask::QATurn> cited_tasks = {{.role = "assistant", .task_ids = {9}}};
  // Three ways lead to focus. The question itself suffices, even with an explicit period and a
  // source follow-up, as the first row shows. Otherwise the rewritten question may supply the task
  // words, unless the turn has its own period or re-reads sources. Last, a follow-up after cited
  // tasks keeps the focus though neither text names a task; "budget review" has the same history
  // but is a new question.
  const struct {
    const char* name;
    const char* question;
    const char* rewritten;
    std::vector<ask::QATurn> history;
    ask::MemorySkill skill;
    std::optional<ask::ResolvedTemporalScope> scope;
    bool focus;
  } turns[] = {
      {"the question itself", "what should i do next", "", {}, sources, explicit_scope, true},
      {"through the rewrite", "et hier ?", "quelles tâches sont en retard — et hier ?", {}, search, none, true},
      {"own period stops the rewrite", "et hier ?", "quelles tâches sont en retard", {}, search, explicit_scope,
       false},
      {"source follow-up stops the rewrite", "pourquoi ?", "tâches en retard", {}, sources, none, false},
      {"follow-up after cited tasks", "pourquoi ?", "pourquoi ?", cited_tasks, search, none, true},
      {"not a follow-up", "budget review", "budget review", cited_tasks, search, none, false},
  };
  for (const auto& c : turns) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ask::should_focus_tasks_for_turn(c.question, c.rewritten, c.history, c.skill, c.scope, kNow), c.focus);
  }
}

// Fills just the fields that the grounding cases vary; the rest of the search document keeps its
// defaults.
db::NoteSearchDocument document(std::int64_t id, std::string title, std::string transcript) {
  return {.id = id, .title = std::move(title), .transcription_text = std::move(transcript)};
}

TEST_F(AskTurnDecisionsTest, GroundsKeptNotesInTheQuestion) {
  // Accents and capitals go, so "parlé" becomes "parle". The short words drop out, "Léa" among
  // them, and so does "avec", while "quand" stays.
  EXPECT_EQ(ask::lexical_grounding_tokens("Quand ai-je parlé du budget marketing avec Léa ?"),
            (std::vector<std::string>{"quand", "parle", "budget", "marketing"}));
  // 14 words go in, 13 of them different once case is ignored, and the list stops at 12.
  EXPECT_EQ(ask::lexical_grounding_tokens("budget BUDGET alpha1 alpha2 alpha3 alpha4 alpha5 alpha6 alpha7 alpha8 "
                                     "alpha9 alpha10 alpha11 alpha12")
                .size(),
            12u);

  const std::vector<std::string> three = {"budget", "marketing", "campagne"};
  const std::vector<std::string> one = {"budget"};
  // A confident hit needs the note among the full-text ids and enough tokens at the start of its
  // words. Two of three tokens are enough, one of three is not. Title and transcript count
  // together: "Budgets" is in one and "marketing" in the other. "budgetaire" matches "budget" by
  // prefix, but "minibudget" does not, since the token sits inside the word.
  const struct {
    const char* name;
    std::vector<std::string> tokens;
    Ids lexical;
    db::NoteSearchDocument kept;
    bool grounded;
  } cases[] = {
      {"two of three by prefix", three, {1}, document(1, "Budgets", "le marketing"), true},
      {"one of three", three, {1}, document(1, "Budget", "rien"), false},
      {"one token, prefix", one, {1}, document(1, "x", "budgetaire"), true},
      {"one token, inside a word", one, {1}, document(1, "x", "minibudget"), false},
      {"not a full-text hit", one, {2}, document(1, "Budget", ""), false},
      {"no token", {}, {1}, document(1, "Budget", ""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<db::NoteSearchDocument> kept = {c.kept};
    // No similarities are passed, so the flag rests on the words alone.
    EXPECT_EQ(ask::retained_grounding_signals(c.tokens, c.lexical, {}, kept).has_confident_lexical_hit, c.grounded);
  }

  const std::vector<db::NoteSearchDocument> kept = {document(1, "a", ""), document(2, "b", ""),
                                                    document(3, "c", "")};
  // The best similarity is taken over kept notes with a usable number. Note 1 is NaN and must not
  // spoil the maximum, and note 4 has the highest score but was not kept, so 0.4 from note 2 wins
  // over 0.2.
  const std::unordered_map<std::int64_t, float> similarities = {
      {1, std::numeric_limits<float>::quiet_NaN()}, {2, 0.4f}, {3, 0.2f}, {4, 0.9f}};
  EXPECT_EQ(ask::retained_grounding_signals(one, {}, similarities, kept), (ask::GroundingSignals{false, 0.4f}));
  // With no kept notes both signals fall back to false and 0, even though a full-text id and
  // similarities are given.
  EXPECT_EQ(ask::retained_grounding_signals(one, Ids{1}, similarities, {}), (ask::GroundingSignals{false, 0.0f}));
}

// Spaces around the word and its case do not matter, so " TRUE " and "Yes" switch it on. Anything
// else leaves it off, including an empty value, the number 2 and a byte that is not valid UTF-8.
TEST_F(AskTurnDecisionsTest, RerankerSwitchAcceptsOnlyItsWords) {
  const struct {
    const char* value;
    bool enabled;
  } cases[] = {{" TRUE ", true}, {"1", true}, {"on", true}, {"Yes", true},
               {"2", false},     {"enabled", false}, {"", false}, {"\xFF", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ::setenv(ask::kLocalRerankerVariable, c.value, 1);
    // The variable changes between rounds, so this relies on the switch reading the environment at
    // each call. A value cached on first use would break the rows after it.
    EXPECT_EQ(ask::local_ask_reranker_enabled(), c.enabled);
  }
  ::unsetenv(ask::kLocalRerankerVariable);
  // An unset variable means off. Removing it also keeps the last row's value from reaching later
  // tests in the same process.
  EXPECT_FALSE(ask::local_ask_reranker_enabled());
}

TEST_F(AskTurnDecisionsTest, EmptyPeriodAnswer) {
  // "today" has wording of its own, while "this week" gets the general phrase about that period.
  // The last argument picks French or English.
  const auto today = scope_of("today", ScopeOrigin::Explicit);
  const auto week = scope_of("this week", ScopeOrigin::Explicit);
  EXPECT_EQ(ask::empty_window_answer(today, 0, false), "I found no notes recorded today.");
  EXPECT_EQ(ask::empty_window_answer(today, 0, true), "Je n\u2019ai trouv\u00e9 aucune note enregistr\u00e9e aujourd\u2019hui.");
  EXPECT_EQ(ask::empty_window_answer(week, 0, false), "I found no notes recorded in that period.");
  EXPECT_EQ(ask::empty_window_answer(week, 0, true),
            "Je n\u2019ai trouv\u00e9 aucune note enregistr\u00e9e dans cette p\u00e9riode.");
  // One note in the period is enough to give no ready-made answer. The same goes for an inherited
  // period and for none at all: the sentence is meant for a period that the question states
  // itself.
  EXPECT_EQ(ask::empty_window_answer(week, 1, false), std::nullopt);
  EXPECT_EQ(ask::empty_window_answer(scope_of("today", ScopeOrigin::Inherited), 0, false), std::nullopt);
  EXPECT_EQ(ask::empty_window_answer(std::nullopt, 0, false), std::nullopt);
}

}  // namespace
}  // namespace orlix::ask
