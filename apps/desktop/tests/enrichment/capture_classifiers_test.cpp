// Capture text classifiers and workout helpers: keyword tests, list and project words, the date of a deferred
// workout and the circuit blocks read from a transcript.
#include "enrichment/capture_classifiers.h"

#include <gtest/gtest.h>

#include "workouts/capture_workout.h"

namespace orlix::enrichment {
namespace {

// One input with the result expected from each of five functions. An empty optional means the word
// is not recognised; the list type has no such state, because unknown words give General.
struct ClassifierCase {
  const char* text;
  bool list;
  bool project;
  db::ListType list_type;
  std::optional<db::ProjectStatus> status;
  std::optional<db::ProjectHealth> health;
};

TEST(CaptureClassifiers, ReadWordsAsTheyAreWritten) {
  using db::ListType;
  using db::ProjectStatus;
  // The near misses mark the limits: "on_hold" is a status in any case but not with a hyphen or a
  // space, and "projet" needs "nouveau" before it to count as a command.
  const ClassifierCase cases[] = {
      {"Please add milk", true, false, ListType::General, std::nullopt, std::nullopt},
      {"my address book", true, false, ListType::General, std::nullopt, std::nullopt},  // "add" inside a word
      {"Nouveau projet pour la cuisine", false, true, ListType::General, std::nullopt, std::nullopt},
      {"projet de cuisine", false, false, ListType::General, std::nullopt, std::nullopt},
      {"new project", false, true, ListType::General, std::nullopt, std::nullopt},
      {"Courses", true, false, ListType::Shopping, std::nullopt, std::nullopt},
      {" courses", true, false, ListType::General, std::nullopt, std::nullopt},  // no trimming
      {"idées", false, false, ListType::General, std::nullopt, std::nullopt},    // accents not listed
      {"IDEES", false, false, ListType::Ideas, std::nullopt, std::nullopt},
      {"Lecture", false, false, ListType::Reading, std::nullopt, std::nullopt},
      {"TÂCHE", true, false, ListType::General, std::nullopt, std::nullopt},  // full Unicode lower-casing
      {"ON_HOLD", false, false, ListType::General, ProjectStatus::OnHold, std::nullopt},
      {"on-hold", false, false, ListType::General, std::nullopt, std::nullopt},
      {"on hold", false, false, ListType::General, std::nullopt, std::nullopt},
      {"done", true, false, ListType::General, std::nullopt, std::nullopt},
      {"Archived", false, false, ListType::General, ProjectStatus::Archived, std::nullopt},
      {"Yellow", false, false, ListType::General, std::nullopt, db::ProjectHealth::Yellow},
      {"", false, false, ListType::General, std::nullopt, std::nullopt},
  };
  // Each text goes through all the functions, so a word meant for one also shows what the others
  // make of it: "done" looks like a list command and yet is no project status.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(enrichment::looks_like_list_command(c.text), c.list);
    EXPECT_EQ(enrichment::looks_like_project_command(c.text), c.project);
    EXPECT_EQ(enrichment::parse_list_type(std::string(c.text)), c.list_type);
    EXPECT_EQ(records::projects::parse_status(c.text), c.status);
    EXPECT_EQ(records::projects::parse_health(c.text), c.health);
  }
  // A missing type gives General, the same as an unknown word.
  EXPECT_EQ(enrichment::parse_list_type(std::nullopt), db::ListType::General);
}

// The date as the extraction gave it, who gave it, and the date the workout must end up with.
struct DateCase {
  const char* name;
  std::optional<std::string> date;
  records::CoreExtractionSource source;
  std::string expected;
};

TEST(DeferredWorkoutDate, KeepsOnlyARealDateFromAModel) {
  // The capture day equals none of the given dates, so a replaced date cannot be mistaken for a
  // kept one.
  const auto capture_day = std::chrono::year_month_day(std::chrono::year(2024), std::chrono::month(3), std::chrono::day(5));
  // "2024-02-30" has the right shape but February 2024 ends on the 29th, so it falls back to the
  // capture day. "2024-03-07" is a real date and is still replaced, because a heuristic source is
  // not believed.
  const DateCase cases[] = {
      {"cloud_real_date_kept", "2024-02-28", records::CoreExtractionSource::Cloud, "2024-02-28"},
      {"local_real_date_kept", "2024-03-01", records::CoreExtractionSource::Local, "2024-03-01"},
      {"impossible_date", "2024-02-30", records::CoreExtractionSource::Cloud, "2024-03-05"},
      {"not_a_date", "yesterday", records::CoreExtractionSource::Local, "2024-03-05"},
      {"missing", std::nullopt, records::CoreExtractionSource::Cloud, "2024-03-05"},
      {"heuristic_today_replaced", "2024-03-07", records::CoreExtractionSource::Heuristic, "2024-03-05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The helper changes the workout in place, through the optional.
    std::optional<ai::WorkoutData> workout = ai::WorkoutData{.workout_date = c.date};
    workouts::normalize_deferred_workout_date(workout, c.source, capture_day);
    EXPECT_EQ(workout->workout_date, c.expected);
  }
  // An absent workout stays absent; none is created just to hold a date.
  std::optional<ai::WorkoutData> none;
  workouts::normalize_deferred_workout_date(none, records::CoreExtractionSource::Heuristic, capture_day);
  EXPECT_FALSE(none);
}

TEST(WorkoutBlocksFromTranscript, NeedTwoExercisesAndTwoRounds) {
  // The count before "rounds" becomes block.rounds (3), and the two movements become the items.
  const auto blocks = workouts::derive_workout_blocks_from_transcript("3 rounds of 10 push-ups and 15 squats");
  ASSERT_TRUE(blocks);
  ASSERT_EQ(blocks->size(), 1u);
  const auto& block = blocks->front();
  EXPECT_EQ(block.label, "Circuit");
  EXPECT_EQ(block.rounds, 3u);
  // An ASSERT, because the lines below index into the items.
  ASSERT_EQ(block.items.size(), 2u);  // the parser's two records, names as it parsed them
  EXPECT_FALSE(block.items[0].height_meters);
  EXPECT_FALSE(block.items[0].calories);

  // Each text takes something away from the one above: a single exercise, a single round, no round
  // count, and nothing but blanks. Any of these gives no block at all, not an empty one.
  EXPECT_FALSE(workouts::derive_workout_blocks_from_transcript("3 rounds of 10 push-ups"));
  EXPECT_FALSE(workouts::derive_workout_blocks_from_transcript("1 round of 10 push-ups and 15 squats"));
  EXPECT_FALSE(workouts::derive_workout_blocks_from_transcript("10 push-ups and 15 squats"));
  EXPECT_FALSE(workouts::derive_workout_blocks_from_transcript("   "));
}

// The minutes decide, not the word: "12 min cap" without AMRAP gets the label, while "AMRAP 3
// rounds" without a duration stays a Circuit.
TEST(WorkoutBlocksFromTranscript, ATimeCapMakesTheBlockAnAmrap) {
  const struct {
    const char* transcript;
    const char* label;
  } cases[] = {
      {"12 min cap, 3 rounds of 10 push-ups and 15 squats", "AMRAP"},
      {"AMRAP 12 minutes time cap: 4 rounds of 10 burpees and 20 squats", "AMRAP"},
      {"AMRAP 12 min: 3 rounds of 10 push-ups and 15 squats", "AMRAP"},
      {"12-minute AMRAP, 4 rounds of 10 burpees and 20 squats", "AMRAP"},
      {"AMRAP 3 rounds of 10 push-ups and 15 squats", "Circuit"},
      {"3 rounds of 10 push-ups and 15 squats", "Circuit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transcript);
    const auto blocks = workouts::derive_workout_blocks_from_transcript(c.transcript);
    // Stops the test on a missing block, since the next line dereferences it.
    ASSERT_TRUE(blocks);
    EXPECT_EQ(blocks->front().label, c.label);
  }
}

TEST(WorkoutBlocksFromTranscript, PoundsBecomeKilograms) {
  const auto blocks = workouts::derive_workout_blocks_from_transcript("3 rounds of squat 100 lb x 10, push-ups x 15");
  ASSERT_TRUE(blocks);
  const auto& items = blocks->front().items;
  // Looks the item up by its weight, so the test does not depend on the parser's order or naming;
  // the push-ups carry none.
  const auto weighted = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.weight_kg.has_value(); });
  ASSERT_NE(weighted, items.end());
  // 100 lb times 0.453592 is 45.3592 kg.
  EXPECT_FLOAT_EQ(*weighted->weight_kg, 45.3592f);
}

}  // namespace
}  // namespace orlix::enrichment
