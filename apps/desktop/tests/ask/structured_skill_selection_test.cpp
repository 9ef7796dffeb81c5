// The structured path of a turn, question and rewritten question together, read in Paris on Sunday 2024-03-10.
#include "ask/structured_skill_selection.h"

#include <gtest/gtest.h>

#include "orlix/core/testing/zone_scope.h"

namespace orlix::ask {
namespace {

const time::Timestamp kSkillNow = time::parse_rfc3339("2024-03-10T11:00:00Z").value();

TEST(StructuredSkillSelectionTest, ChoosesThePathInRuleOrder) {
  time::testing::ZoneScope zone{"Europe/Paris"};
  using enum ask::StructuredMemorySkill;
  const struct {
    const char* question;
    const char* rewritten;
    ask::StructuredMemorySkill expected;
  } cases[] = {
      {"Quelle était ma dernière séance ?", "Quelle était ma dernière séance ?", LatestWorkout},
      {"Quel est mon record au squat ?", "Quel est mon record au squat ?", PersonalRecord},
      // A latest-workout question that also names a record kind is the latest workout (checked first).
      {"my last workout and my pr", "my last workout and my pr", LatestWorkout},
      // Follow-ups inherit the path of the previous question through the rewrite, when they carry a signal.
      {"et au squat ?", "Quel est mon record au développé ? — et au squat ?", PersonalRecord},
      {"et hier ?", "Quelle était ma dernière séance ? — et hier ?", LatestWorkout},
      {"et la réunion ?", "Quel est mon record au squat ? — et la réunion ?", None},
      // A period's workouts need a period, a workout word and a request for a list or a summary.
      {"Mes séances de la semaine dernière en tableau", "Mes séances de la semaine dernière en tableau",
       WorkoutHistory},
      {"What did I do at the gym yesterday? workouts please", "what did i do in my workouts yesterday",
       WorkoutHistory},
      {"Mes séances en tableau", "Mes séances en tableau", None},                          // no period
      {"Mes notes de la semaine dernière en tableau", "Mes notes de la semaine dernière en tableau", None},
      {"Qu'ai-je fait hier ?", "Qu'ai-je fait hier ?", None},                              // no workout word
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ask::select_structured_memory_skill(c.question, c.rewritten, kSkillNow), c.expected) << c.question;
  }
}

}  // namespace
}  // namespace orlix::ask
