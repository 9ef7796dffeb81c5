// The fitness decisions and formatters of structured Ask answers, as tables of questions and sets.
#include <gtest/gtest.h>

#include <vector>

#include "ask/workout_formatting.h"
#include "ask/workout_questions.h"

namespace orlix::ask {
namespace {

using fitness::RecordType;
using fitness::SportType;

// Both detectors run on each question, so a row also checks that one does not fire on the other's
// wording. A bare "PR" counts in upper or lower case, as in "Un PR ?", but not inside a word:
// "improve" contains those letters and stays false.
TEST(WorkoutQuestionsTest, DetectsLatestWorkoutAndRecordQuestions) {
  const struct {
    const char* question;
    bool latest;
    bool record;
  } cases[] = {
      {"Quelle était ma dernière séance ?", true, false},
      {"What was my latest workout?", true, false},
      {"my last run", false, false},  // no workout noun
      {"my lastworkout", false, false},
      {"mon pr au squat", false, true},
      {"what's my 1RM", false, true},
      {"my projects", false, true},  // "my pr" is a plain substring
      {"Un PR ?", false, true},
      {"improve", false, false},
      {"record au développé couché", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(ask::question_asks_for_latest_workout(c.question), c.latest);
    EXPECT_EQ(ask::question_asks_for_pr(c.question), c.record);
  }
}

// A question that names no measure gets the whole list, and one that does gets a narrower one.
// "temps" gives two kinds, FastestTime ahead of BestPace, while "one rep max" gives OneRm alone
// although it also contains "rep".
TEST(WorkoutQuestionsTest, RecordKindsFollowTheFirstNamedMeasure) {
  // Vectors compare element by element, so the order of this list is checked as well as its
  // content.
  const std::vector<RecordType> all = {RecordType::Weight,      RecordType::Reps,  RecordType::BestPace,
                                       RecordType::FastestTime, RecordType::LongestDistance, RecordType::OneRm,
                                       RecordType::Volume};
  const struct {
    const char* question;
    // The rewritten question is a fallback, not a second source. "?!" has no word to read, so
    // "allure" in the rewrite selects BestPace; "squat" has one, so the same rewrite is ignored
    // and the full list comes back.
    const char* rewritten;
    std::vector<RecordType> expected;
  } cases[] = {
      {"record au développé couché", "", all},
      {"combien de reps au squat", "", {RecordType::Reps}},
      {"quel est mon temps sur 10 km", "", {RecordType::FastestTime, RecordType::BestPace}},
      {"ma meilleure distance", "", {RecordType::LongestDistance}},
      {"one rep max squat", "", {RecordType::OneRm}},
      {"my best pace", "", {RecordType::BestPace}},
      {"heaviest charge", "", {RecordType::Weight}},
      {"volume record", "", {RecordType::Volume}},
      {"?!", "ma meilleure allure", {RecordType::BestPace}},  // an empty question reads the rewritten one
      {"squat", "ma meilleure allure", all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(ask::requested_record_types(c.question, c.rewritten), c.expected);
  }
}

// Unsupported marks a qualifier that is not a known sport, which keeps "jonglage" apart from a
// question with no qualifier at all. Words of time must not count as one: "for the week" and
// "yesterday" give None, while "for a jonglage" looks past the article and gives Unsupported.
TEST(WorkoutQuestionsTest, SportQualifierAllowsOrdinaryWordsOnly) {
  using Kind = SportQualifier::Kind;
  const struct {
    const char* question;
    ask::SportQualifier expected;
  } cases[] = {
      {"dernière séance de natation", {Kind::Sport, SportType::Swimming}},
      {"ma dernière séance de jonglage", {Kind::Unsupported, std::nullopt}},
      {"ma dernière séance", {Kind::None, std::nullopt}},
      {"my last workout for the week", {Kind::None, std::nullopt}},
      {"my last workout for a jonglage", {Kind::Unsupported, std::nullopt}},
      {"my last workout for", {Kind::None, std::nullopt}},
      {"my juggling session", {Kind::Unsupported, std::nullopt}},
      {"last session yesterday", {Kind::None, std::nullopt}},
      {"last session juggling", {Kind::Unsupported, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    EXPECT_EQ(ask::workout_sport_qualifier(c.question), c.expected);
  }
}

fitness::exercise::Model exercise(std::int64_t id, std::string name) {
  return fitness::exercise::Model{.id = id, .name = std::move(name)};
}

TEST(WorkoutQuestionsTest, ExerciseNamesMatchAsPhrasesThenByNearSpelling) {
  // Positions matter: "Pull-up" and "Pull Up" share one matching form, and id 6 wins because it
  // stands after id 5. "?!" has no letters or digits and must not act as an empty name that
  // matches everything, which "nothing here" checks.
  const std::vector<fitness::exercise::Model> exercises = {exercise(1, "Squat"), exercise(2, "Front Squat"),
                                                           exercise(3, "Bench Press"), exercise(4, "?!"),
                                                           exercise(5, "Pull-up"), exercise(6, "Pull Up")};
  const struct {
    const char* question;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"front squat record", 2},  // both match as phrases; the longer name wins
      {"mon record au squat", 1},
      {"bnech press", 3},   // adjacent swap
      {"bench presss", 3},  // one extra letter
      {"bench prss", std::nullopt},  // "prss" is under 5 characters
      {"bench pres", std::nullopt},
      {"banch press", 3},   // one substitution
      {"squats", 1},  // one letter more than "squat"
      {"pull up", 6},  // the same matching form twice: the later exercise wins the tie
      {"nothing here", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    const auto found = ask::match_exercise_name(exercises, c.question);
    // The cast gives both branches one type, so a miss compares as nullopt and needs no reserved
    // id.
    EXPECT_EQ(found ? std::optional<std::int64_t>(found->id) : std::nullopt, c.expected);
  }
}

// A set may carry nothing but its exercise id, and the summary then just counts sets. Distance,
// duration, calories and rowing_spm are assigned afterwards by the lambdas that need them.
fitness::workout_set::Model set(std::int64_t exercise_id, std::optional<std::int32_t> reps = std::nullopt,
                                std::optional<float> weight = std::nullopt) {
  return fitness::workout_set::Model{.exercise_id = exercise_id, .reps = reps, .weight_kg = weight};
}

// Equal sets collapse into "3 × 10 reps". Differing ones are totalled, so 10 + 8 + 6 becomes 24
// reps, with the heaviest load after "up to".
TEST(WorkoutFormattingTest, SetSummariesPerExercise) {
  // Distances add up, 600 + 634.5 = 1234.5 m, shown as 1.23 km, while the 24 spm common to both
  // sets appears once and is not summed.
  auto rowing = [](float meters) {
    auto s = set(3);
    s.distance_meters = meters;
    s.rowing_spm = 24;
    return s;
  };
  // Durations and calories are summed before formatting: 3000 + 725 = 3725 seconds gives 1:02:05,
  // and 200 + 100 gives 300 kcal. Under an hour the hour part is dropped, so 330 seconds reads
  // 5:30.
  auto timed = [](std::int32_t seconds, std::optional<std::int32_t> kcal = std::nullopt) {
    auto s = set(4);
    s.duration_seconds = seconds;
    s.calories = kcal;
    return s;
  };
  // Id 9 has no entry, so its rows fall back to the generic word in the answer's language,
  // "Exercise" or "Exercice".
  const ask::ExerciseNames names = {{1, "Squat"}, {3, "Rameur"}, {4, "Run"}};
  const struct {
    const char* name;
    std::vector<fitness::workout_set::Model> sets;
    bool french;
    const char* expected;
  } cases[] = {
      {"uniform", {set(1, 10, 80), set(1, 10, 80), set(1, 10, 80)}, false, "Squat : 3 \u00d7 10 reps \u00b7 80 kg"},
      {"pyramid", {set(1, 10, 60), set(1, 8, 70), set(1, 6, 80)}, false, "Squat : 3 sets \u00b7 24 reps \u00b7 up to 80 kg"},
      {"pyramid_french", {set(1, 10, 60), set(1, 8, 70), set(1, 6, 80)}, true,
       "Squat : 3 séries \u00b7 24 reps \u00b7 jusqu\u2019\u00e0 80 kg"},
      {"one_rep", {set(1, 1)}, false, "Squat : 1 rep"},
      {"unknown_bare_english", {set(9)}, false, "Exercise : 1 set"},
      {"unknown_bare_french", {set(9)}, true, "Exercice : 1 série"},
      {"bare_sets", {set(9), set(9)}, false, "Exercise : 2 sets"},
      {"decimal_load", {set(1, 5, 82.5F), set(1, 5, 82.5F)}, false, "Squat : 2 \u00d7 5 reps \u00b7 82.5 kg"},
      {"near_whole_load", {set(1, std::nullopt, 80.0004F), set(1, std::nullopt, 80.0004F)}, false,
       "Squat : 2 sets \u00b7 80 kg"},
      {"rowing", {rowing(600), rowing(634.5F)}, false, "Rameur : 2 sets \u00b7 1.23 km \u00b7 24 spm"},
      {"rowing_french", {rowing(400)}, true, "Rameur : 400 m \u00b7 24 coups/min"},
      {"clock_and_energy", {timed(3000, 200), timed(725, 100)}, false, "Run : 2 sets \u00b7 1:02:05 \u00b7 300 kcal"},
      {"minutes", {timed(330)}, false, "Run : 5:30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Indexing an empty vector below would be undefined, so this ends the test at once instead of
    // only recording a failure.
    ASSERT_FALSE(c.sets.empty());
    EXPECT_EQ(ask::format_exercise_set_summary(c.sets[0].exercise_id, c.sets, names, c.french), c.expected);
  }
}

TEST(WorkoutFormattingTest, SummariesGroupByFirstAppearance) {
  const ask::ExerciseNames names = {{1, "Squat"}, {2, "Bench"}};
  // The third set returns to exercise 2 after exercise 1 and still joins the Bench line. Bench
  // comes first because its set does, although its id is higher.
  const std::vector<fitness::workout_set::Model> sets = {set(2, 5, 60), set(1, 5, 100), set(2, 5, 60)};
  EXPECT_EQ(ask::summarize_workout_sets(sets, names, false),
            (std::vector<std::string>{"Bench : 2 \u00d7 5 reps \u00b7 60 kg", "Squat : 5 reps \u00b7 100 kg"}));
  EXPECT_TRUE(ask::summarize_workout_sets({}, names, false).empty());
}

fitness::personal_record::Model record(RecordType type, float value, std::optional<std::int32_t> reps = std::nullopt) {
  return fitness::personal_record::Model{.record_type = type, .value = value, .reps = reps};
}

// Seconds are rounded before they are split into minutes, so 59.5 reads 1:00 and not 0:60, and a
// negative time is shown as 0:00. Loads keep one decimal here, "100.0 kg", unlike the set
// summaries, which print "80 kg".
TEST(WorkoutFormattingTest, RecordMetricsInTheirUnits) {
  const struct {
    fitness::personal_record::Model record;
    bool french;
    const char* expected;
  } cases[] = {
      {record(RecordType::FastestTime, 3725), false, "1:02:05"},
      {record(RecordType::FastestTime, 59.5F), false, "1:00"},
      {record(RecordType::FastestTime, -4), false, "0:00"},
      {record(RecordType::BestPace, 330), false, "5:30/km"},
      {record(RecordType::LongestDistance, 999), false, "999 m"},
      {record(RecordType::LongestDistance, 1500), false, "1.50 km"},
      {record(RecordType::OneRm, 116.666664F), false, "estimated 1RM: 116.7 kg"},
      {record(RecordType::OneRm, 100), true, "1RM estimé : 100.0 kg"},
      {record(RecordType::Weight, 82.5F, 5), false, "82.5 kg \u00d7 5"},
      {record(RecordType::Weight, 100), false, "100.0 kg"},
      {record(RecordType::Reps, 15), false, "15 reps"},
      {record(RecordType::Volume, 2400), false, "2400.0 kg\u00b7reps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(ask::format_record_metric(c.record, c.french), c.expected);
  }
}

// In a Markdown table a raw line break would end the row and a raw pipe would open another column.
TEST(WorkoutFormattingTest, TableCellsStayOnOneLineAndEscapeMarkdown) {
  EXPECT_EQ(ask::markdown_table_cell("a|b_c"), "a\\|b\\_c");
  // Each run of blanks and line breaks becomes one space, and those at the ends disappear, so
  // "\r\n" leaves one space and not two.
  EXPECT_EQ(ask::markdown_table_cell(" Leg\r\nday \n\n  heavy "), "Leg day heavy");
  EXPECT_EQ(ask::markdown_table_cell("*<>[]\\`~"), "\\*\\<\\>\\[\\]\\\\\\`\\~");
}

}  // namespace
}  // namespace orlix::ask
