// The workout parser over the curated list: a golden table of texts and the records they give.
#include "orlix/fitness/parser.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "jaro_winkler.h"

namespace orlix::fitness {
namespace {

using C = ExerciseCategory;

// Runs texts through the workout parser and compares the records that come out. The parser is
// built from the curated list on first use and then shared by the tests as a const object; the
// static's initialisation happens once even if threads race for it. The golden table goes through
// expect_records, which checks every record of a parse, while later tests look at single
// measurements, spoken phrasing, whole-word aliases and very long input. The last two cover a stop
// request and parsing from several threads at once.
const WorkoutParser& parser() {
  static const WorkoutParser p = WorkoutParser::with_exercises(seed::get_exercises());
  return p;
}

TEST(JaroWinkler, MatchesTheReferenceValuesOverCodePoints) {
  struct Case {
    std::string_view a;
    std::string_view b;
    double similarity;
  };
  // MARTHA and MARHTA match in 6 letters with one transposition: (1 + 1 + 5/6) / 3 is 0.9444, and
  // a common prefix of 3 adds 3 * 0.1 * 0.0556, giving 0.9611. The prefix counts for at most 4
  // letters: "deadlfit" shares five with "deadlift", yet 0.9583 + 4 * 0.1 * 0.0417 is 0.975.
  const Case kCases[] = {
      {"MARTHA", "MARHTA", 0.9611},
      {"DIXON", "DICKSONX", 0.8133},
      {"DWAYNE", "DUANE", 0.84},
      {"deadlfit", "deadlift", 0.975},
      {"café", "cafe", 0.8833},  // 4 code points each, not 5 bytes against 4
      {"", "", 1.0},
      {"", "a", 0.0},
      {"abc", "xyz", 0.0},
      {"ab", "ba", 0.0},  // no match inside a window of 0
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    // The expected values are rounded to four decimals, so the tolerance is one unit of the last
    // place.
    EXPECT_NEAR(jaro_winkler(c.a, c.b), c.similarity, 0.0001);
  }
}

// What every record of one parse shows; set numbers are 1..count for the set-based strategies.
struct Expect {
  std::string_view text;
  std::size_t count;
  std::string_view name;
  C category = C::Other;
  // Also tells which strategy produced the records. In the golden table 0.85 and 0.82 belong to
  // texts that give sets, 0.8 to a load with repetitions, 0.7 to a distance or duration, and 0.5
  // to the last resort.
  float confidence = 0;
  // Left empty, an optional field here means that the record must have no value, not that the
  // field goes unchecked.
  std::optional<std::int32_t> reps;
  std::optional<float> weight;
  // The weight keeps the number as written and this flag carries the unit: "135 lbs" is expected
  // as 135 with the flag set, not converted to kilograms.
  bool pounds = false;
  std::optional<std::string_view> notes;
  std::optional<std::int32_t> duration;
  std::optional<float> distance;
  std::optional<float> rpe;
  bool warmup = false;
};

void expect_records(const Expect& c) {
  SCOPED_TRACE(c.text);
  const std::vector<ParsedExercise> records = parser().parse(c.text);
  // Ends the helper on a wrong count, because the loop below would otherwise check the wrong
  // number of records. With a count of 0 nothing more is compared.
  ASSERT_EQ(records.size(), c.count);
  for (std::size_t k = 0; k < records.size(); ++k) {
    SCOPED_TRACE(k);
    const ParsedExercise& r = records[k];
    EXPECT_EQ(r.exercise_name, c.name);
    EXPECT_EQ(r.category, c.category);
    EXPECT_FLOAT_EQ(r.confidence, c.confidence);
    EXPECT_EQ(r.reps, c.reps);
    EXPECT_EQ(r.weight, c.weight);
    EXPECT_EQ(r.weight_in_pounds, c.pounds);
    EXPECT_EQ(r.notes, c.notes ? std::optional<std::string>(*c.notes) : std::nullopt);
    EXPECT_EQ(r.duration_seconds, c.duration);
    if (c.distance) {
      // The value is dereferenced on the next line, so its presence has to be asserted first. The
      // comparison allows a few units in the last place, since 5 miles times 1609.34 need not give
      // the same float as the literal 8046.7f.
      ASSERT_TRUE(r.distance_meters);
      EXPECT_FLOAT_EQ(*r.distance_meters, *c.distance);
    } else {
      EXPECT_EQ(r.distance_meters, std::nullopt);
    }
    EXPECT_EQ(r.rpe, c.rpe);
    EXPECT_EQ(r.is_warmup, c.warmup);
    // Set numbers are expected from 0.82 upwards and must be absent below that. The literal
    // carries the same f suffix as the table, so 0.82f compares equal to itself; against a double
    // 0.82 the rounding could tip the test the other way.
    const bool by_sets = c.confidence >= 0.82f;
    EXPECT_EQ(r.set_number, by_sets ? std::optional(static_cast<std::int32_t>(k + 1)) : std::nullopt);
  }
}

// Some rows depend on how digits are shared out. "squat 45" splits into load 4 and 5 repetitions
// at confidence 0.8, but "squat 8" has a single digit that can't be split and falls to 0.5. For a
// weight range the second figure becomes the weight even when it is the smaller, as with 62.5 and
// 60. In the row of 2147483647 hours, the product with 3600 wraps to -3600 in 32 bits.
TEST(WorkoutParser, GivesTheGoldenRecords) {
  // "(was N s)": the duration a number followed by any word beginning with s, m or h used to give.
  const Expect kCases[] = {
      {.text = "", .count = 0},
      {.text = "3x12", .count = 0},  // sets but no exercise to name
      {.text = "3 sets of 10 reps at 80 kg bench press", .count = 3, .name = "Bench Press", .category = C::Chest,
       .confidence = 0.85f, .reps = 10, .weight = 80},  // (was 3 s)
      {.text = "Développé couché 4 séries de 8 à 60 kg", .count = 4, .name = "Bench Press", .category = C::Chest,
       .confidence = 0.85f, .reps = 8, .weight = 60},  // (was 4 s)
      {.text = "DÉVELOPPÉ COUCHÉ 4 SÉRIES DE 8 À 60 KG", .count = 4, .name = "Bench Press", .category = C::Chest,
       .confidence = 0.85f, .reps = 8, .weight = 60},
      {.text = "deadlift 3x1 at 200 kg PR", .count = 3, .name = "Deadlift", .category = C::Back,
       .confidence = 0.85f, .reps = 1, .weight = 200},
      {.text = "squat 3x5 entre 80 et 90 kg", .count = 3, .name = "Squat", .category = C::Legs, .confidence = 0.85f,
       .reps = 5, .weight = 90, .notes = "weight range 80-90"},
      {.text = "3x8 60-70kg squat", .count = 3, .name = "Squat", .category = C::Legs, .confidence = 0.85f,
       .reps = 8, .weight = 70, .notes = "weight range 60-70"},
      {.text = "squat 3x5 between 62.5 and 60 lbs", .count = 3, .name = "Squat", .category = C::Legs,
       .confidence = 0.85f, .reps = 5, .weight = 60, .pounds = true, .notes = "weight range 62.5-60"},
      {.text = "bench 3x8 at 135 lbs", .count = 3, .name = "Bench Press", .category = C::Chest,
       .confidence = 0.85f, .reps = 8, .weight = 135, .pounds = true},
      {.text = "squat 5x5 @ 100kg", .count = 5, .name = "Squat", .category = C::Legs, .confidence = 0.85f,
       .reps = 5, .weight = 100, .rpe = 100},  // "@" also reads as RPE
      {.text = "8 reps at 60kg x 4 sets overhead press", .count = 4, .name = "Overhead Press",
       .category = C::Shoulders, .confidence = 0.82f, .reps = 8, .weight = 60},  // (was 4 s)
      {.text = "3x10 deadlfit", .count = 3, .name = "Deadlift", .category = C::Other, .confidence = 0.85f,
       .reps = 10},  // by similarity; the category comes from the text, which names none
      {.text = "incline bench press 3x10 at 60kg", .count = 3, .name = "Bench Press", .category = C::Chest,
       .confidence = 0.85f, .reps = 10, .weight = 60},  // the first entry's name is in the text
      {.text = "3 séries de 10 du pull-over", .count = 3, .name = "Double Unders", .category = C::Crossfit,
       .confidence = 0.85f, .reps = 10},  // alias "du" (was 3 s)
      {.text = "bench 135 lbs for 8", .count = 1, .name = "Bench Press", .category = C::Chest, .confidence = 0.8f,
       .reps = 8, .weight = 135, .pounds = true},
      {.text = "squat 45", .count = 1, .name = "Squat", .category = C::Legs, .confidence = 0.8f, .reps = 5,
       .weight = 4},  // one number split into load and repetitions
      {.text = "Running 5 km", .count = 1, .name = "Running", .category = C::Running, .confidence = 0.7f,
       .distance = 5000},
      {.text = "plank 1:30", .count = 1, .name = "Plank", .category = C::Core, .confidence = 0.7f, .duration = 90},
      {.text = "half marathon 1:45:00", .count = 1, .name = "Half Marathon", .category = C::Running,
       .confidence = 0.7f, .duration = 6300},
      {.text = "squat 5 reps", .count = 1, .name = "Squat", .category = C::Legs, .confidence = 0.5f, .reps = 5},
      {.text = "squat 8", .count = 1, .name = "Squat", .category = C::Legs, .confidence = 0.5f, .reps = 8},
      {.text = "curl 5 pounds", .count = 1, .name = "Bicep Curl", .category = C::Arms, .confidence = 0.5f,
       .reps = 5, .weight = 5},  // last resort counts only "lb…" as pounds
      {.text = "Mystery move 3x12", .count = 3, .name = "Mystery", .category = C::Other, .confidence = 0.85f,
       .reps = 12},
      {.text = "warmup: 2x10 squat at 40 kg", .count = 2, .name = "Squat", .category = C::Legs,
       .confidence = 0.85f, .reps = 10, .warmup = true},  // (was 10 s)
      // Units end at a word boundary: "sets" and "squat" are no seconds, "min" no metres, "m" no minutes.
      {.text = "bench 3 sets of 10", .count = 3, .name = "Bench Press", .category = C::Chest, .confidence = 0.85f,
       .reps = 10},
      {.text = "2x10 squat", .count = 2, .name = "Squat", .category = C::Legs, .confidence = 0.85f, .reps = 10},
      {.text = "plank 5 min", .count = 1, .name = "Plank", .category = C::Core, .confidence = 0.7f,
       .duration = 300},
      {.text = "100m run", .count = 1, .name = "Running", .category = C::Running, .confidence = 0.7f,
       .distance = 100},
      {.text = "run 5 miles", .count = 1, .name = "Running", .category = C::Running, .confidence = 0.7f,
       .distance = 8046.7f},
      {.text = "100000x5 squat", .count = kMaxParsedRecords, .name = "Squat", .category = C::Legs,
       .confidence = 0.85f, .reps = 5},
      {.text = "٣x12 squat", .count = 1, .name = "Squat", .category = C::Legs, .confidence = 0.85f,
       .reps = 12},  // an Arabic-Indic digit matches \d but reads as no number: one set
      {.text = "plank 2147483647 h", .count = 1, .name = "Plank", .category = C::Core, .confidence = 0.8f,
       .reps = 7, .weight = 214748364},  // the hours wrap below zero: no duration
      {.text = "Zorba  twist 80 kg x 8", .count = 1, .name = "Zorba Twist", .category = C::Other,
       .confidence = 0.8f, .reps = 8, .weight = 80},  // an unknown phrase in title case
  };
  // Failures inside the helper end only that call, so the remaining rows are still checked.
  for (const Expect& c : kCases) expect_records(c);
}

TEST(WorkoutParser, MarksPersonalRecordsByStrategy) {
  // With a set-based text the mark goes to the last set alone, here the third of three.
  const auto sets = parser().parse("deadlift 3x1 at 200 kg PR");
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_FALSE(sets[0].is_pr);
  EXPECT_FALSE(sets[1].is_pr);
  EXPECT_TRUE(sets[2].is_pr);

  // The cap cuts 100000 sets down to kMaxParsedRecords, and the mark has to move to the last
  // record that is kept. Were it tied to set 100000, it would be lost.
  const auto capped = parser().parse("100000x5 squat new PR");
  ASSERT_EQ(capped.size(), kMaxParsedRecords);
  EXPECT_FALSE(capped[kMaxParsedRecords - 2].is_pr);
  EXPECT_TRUE(capped.back().is_pr);

  // Phrases behave differently from sets: "personal best" follows the second phrase, yet both
  // records carry the mark, because the whole text is searched for it.
  const auto phrases = parser().parse("bench 80 kg x 8, squat 100 kg x 5 personal best");
  ASSERT_EQ(phrases.size(), 2u);
  EXPECT_TRUE(phrases[0].is_pr);
  EXPECT_TRUE(phrases[1].is_pr);
  EXPECT_FALSE(parser().parse("sprint 3x100m")[0].is_pr);  // "pr" only as a whole word
}

TEST(WorkoutParser, ReadsOneRecordPerPhrase) {
  const auto records = parser().parse("bench 80 kg x 8, squat 100 kg x 5");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].exercise_name, "Bench Press");
  EXPECT_EQ(records[0].weight, 80.0f);
  EXPECT_EQ(records[0].reps, 8);
  EXPECT_EQ(records[1].exercise_name, "Squat");
  EXPECT_EQ(records[1].category, C::Legs);
  EXPECT_EQ(records[1].weight, 100.0f);
  EXPECT_EQ(records[1].reps, 5);
  // Separate phrases are not sets of one exercise, so they are left unnumbered.
  EXPECT_EQ(records[1].set_number, std::nullopt);
}

TEST(WorkoutParser, ReadsEveryMeasurementFromTheWholeText) {
  // The figures compete for the same units on purpose. "10 km" must give the distance although "12
  // km/h" also has a number before "km", and 5:30/km must become a pace of 5 * 60 + 30 = 330
  // without being added to the duration.
  const auto records = parser().parse(
      "Running 10 km at 5:30/km, 150 bpm, 250 watts, 600 kcal, rpe 7, 2 rir, 12 laps, 3 rounds, 20 min cap, "
      "12 km/h");
  ASSERT_FALSE(records.empty());
  const ParsedExercise& r = records.front();
  EXPECT_EQ(r.distance_meters, 10000.0f);
  EXPECT_EQ(r.pace_sec_per_km, 330);
  EXPECT_EQ(r.heart_rate, 150);
  EXPECT_EQ(r.power_watts, 250);
  EXPECT_EQ(r.calories, 600);
  EXPECT_EQ(r.rpe, 7.0f);
  EXPECT_EQ(r.rir, 2);
  EXPECT_EQ(r.laps, 12);
  EXPECT_EQ(r.rounds, 3);
  EXPECT_EQ(r.time_cap_seconds, 1200);
  // The 20 minutes of the cap count twice, as time cap and as duration. The 330 seconds of the
  // pace are not in the sum, or this would be 1530.
  EXPECT_EQ(r.duration_seconds, 1200);
  EXPECT_EQ(r.speed_kmh, 12.0f);

  const auto mph = parser().parse("run 10 mph, hr 160");
  ASSERT_FALSE(mph.empty());
  // Miles per hour are converted: 10 * 1.60934 is 16.0934 km/h.
  EXPECT_FLOAT_EQ(*mph.front().speed_kmh, 16.0934f);
  EXPECT_EQ(mph.front().heart_rate, 160);
}

// The forms a time cap is spoken in; an AMRAP without minutes, and minutes with neither word, have none.
TEST(WorkoutParser, ReadsTheTimeCapInItsSpokenForms) {
  // A bare number before "cap" is read as minutes, so "15 cap" gives 15 * 60 = 900. After AMRAP
  // the number needs a minute word, or "AMRAP 12 burpees" would turn 12 repetitions into a cap,
  // and the word has to stand alone, which "amrapstyle" does not.
  const struct {
    std::string_view text;
    std::optional<std::int32_t> cap_seconds;
  } cases[] = {
      {"12 min cap, 3 rounds of 10 push-ups", 720},
      {"20 minutes time cap: 5 rounds of 10 burpees", 1200},
      {"15 cap, 3 rounds of squats", 900},
      {"AMRAP 12 min: 3 rounds of 10 push-ups and 15 squats", 720},
      {"amrap 12 minutes of 10 burpees", 720},
      {"AMRAP: 8 mins 10 push-ups", 480},
      {"AMRAP in 10 minutes, 5 pull-ups", 600},
      {"AMRAP en 12 min : 10 burpees", 720},
      {"AMRAP de 15 minutes, 10 squats", 900},
      {"12-minute AMRAP of 10 burpees", 720},
      {"a 20 min AMRAP, 10 squats", 1200},
      {"AMRAP 3 rounds of 10 push-ups and 15 squats", std::nullopt},
      {"AMRAP 12 burpees", std::nullopt},
      {"run 12 min then 10 push-ups", std::nullopt},
      {"10 push-ups in 12 min amrapstyle", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto records = parser().parse(c.text);
    ASSERT_FALSE(records.empty());
    // The cap belongs to the whole workout, so every record of the parse has to carry it, not just
    // the first.
    for (const ParsedExercise& r : records) EXPECT_EQ(r.time_cap_seconds, c.cap_seconds);
  }
}

// Spoken workouts with several exercises or a measurement between the words: the records name what was done,
// never the filler words around the numbers ("Rounds Of", "Ups And", "Km En").
TEST(WorkoutParser, NamesTheExercisesOfSpokenWorkouts) {
  // Rounds do not multiply records: "3 rounds of 10 push-ups and 15 squats" gives two, not six.
  // Sets do, so "4 sets of 10 push-ups then a 61 s plank" gives four push-up records and one
  // plank. There the text is read in parts, and the 61 seconds stay with the plank.
  const struct {
    std::string_view text;
    std::vector<std::string> records;  // "name reps=… kg=… s=… m=…" with the fields that are set
  } kCases[] = {
      {"3 rounds of 10 push-ups and 15 squats", {"Push Up reps=10", "Squat reps=15"}},
      {"Running 5 km en 25 min", {"Running s=1500 m=5000"}},
      {"footing 1h30", {"Running s=5400"}},
      {"push-ups 20 kg for 8", {"Push Up reps=8 kg=20"}},  // a hyphenated name stays whole
      {"Développé couché 4 séries de 8 à 60 kg",
       {"Bench Press reps=8 kg=60", "Bench Press reps=8 kg=60", "Bench Press reps=8 kg=60",
        "Bench Press reps=8 kg=60"}},
      {"bench 80 kg x 8, squat 100 kg x 5", {"Bench Press reps=8 kg=80", "Squat reps=5 kg=100"}},
      {"squat 45", {"Squat reps=5 kg=4"}},
      {"4 sets of 10 push-ups then a 61 s plank",
       {"Push Up reps=10", "Push Up reps=10", "Push Up reps=10", "Push Up reps=10", "Plank s=61"}},
      {"plank 0 s then 1:15", {"Plank s=75"}},  // a part that names nothing: the text is read whole
      {"Bench press 3x5 at 100 lb, then squat 3x5 at 80 kg",
       {"Bench Press reps=5 kg=100", "Bench Press reps=5 kg=100", "Bench Press reps=5 kg=100", "Squat reps=5 kg=80",
        "Squat reps=5 kg=80", "Squat reps=5 kg=80"}},
      // Every record carries the whole text's measurements, here the 12 minutes.
      {"AMRAP 12 minutes time cap: 4 rounds of 10 burpees and 20 squats",
       {"Burpee reps=10 s=720", "Squat reps=20 s=720"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> got;
    for (const ParsedExercise& r : parser().parse(c.text)) {
      std::string line = r.exercise_name;
      if (r.reps) line += " reps=" + std::to_string(*r.reps);
      // The label is "kg" whatever the unit, so 100 lb also shows as kg=100. The cast drops any
      // fraction, which means these rows can't tell 62.5 from 62.
      if (r.weight) line += " kg=" + std::to_string(static_cast<int>(*r.weight));
      if (r.duration_seconds) line += " s=" + std::to_string(*r.duration_seconds);
      if (r.distance_meters) line += " m=" + std::to_string(static_cast<int>(*r.distance_meters));
      got.push_back(std::move(line));
    }
    // Comparing the whole vectors also checks the number of records and their order.
    EXPECT_EQ(got, c.records);
  }
}

TEST(WorkoutParser, ReadsDurationsAndDistancesOnlyBeforeTheirUnitWords) {
  struct Case {
    std::string_view text;
    std::optional<std::int32_t> duration;
    std::optional<float> distance;
  };
  // Hours, minutes and compact forms are summed: "2h05 and 10 min" is 7200 + 300 + 600 = 8100
  // seconds. Three miles are 3 * 1609.34 = 4828.02 metres. Words that merely begin with a unit
  // letter, such as "months" and "hikes", must give nothing.
  const Case kCases[] = {
      {"plank 45 sec", 45, std::nullopt},
      {"plank 45 secondes", 45, std::nullopt},
      {"plank 45s", 45, std::nullopt},
      {"plank 2 minutes", 120, std::nullopt},
      {"run 1 h", 3600, std::nullopt},
      {"run 2 heures", 7200, std::nullopt},
      {"run 1 hour 30 min", 5400, std::nullopt},   // every duration adds up
      {"course 1h30 en endurance", 5400, std::nullopt},  // hours and minutes written compactly
      {"run 1 h 30", 5400, std::nullopt},
      {"run 2h05 and 10 min", 8100, std::nullopt},
      {"plank 0 s then 1:15", 75, std::nullopt},  // only zeros: the clock form
      {"bench 3 sets of 10", std::nullopt, std::nullopt},
      {"run 100m", std::nullopt, 100},
      {"run 5 km", std::nullopt, 5000},
      {"run 1500 mètres", std::nullopt, 1500},
      {"run 2 kilomètres", std::nullopt, 2000},
      {"run 3 mi", std::nullopt, 4828.02f},
      {"run 5 miles", std::nullopt, 8046.7f},
      {"run 5 min", 300, std::nullopt},
      {"run 5 mins", 300, std::nullopt},
      {"run 3 months", std::nullopt, std::nullopt},
      {"run 2 hikes", std::nullopt, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto records = parser().parse(c.text);
    // front() on an empty vector is undefined, so the test has to stop here if nothing was parsed.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().duration_seconds, c.duration);
    if (c.distance) {
      ASSERT_TRUE(records.front().distance_meters);
      EXPECT_FLOAT_EQ(*records.front().distance_meters, *c.distance);
    } else {
      EXPECT_EQ(records.front().distance_meters, std::nullopt);
    }
  }
}

TEST(WorkoutParser, TitleCasesUnknownNamesWithFullUppercase) {
  // The upper case of "ß" is the two letters "SS", so the name grows by one letter. Mapping one
  // character to one character could not do this. The two fifties make it a load with repetitions,
  // which lets an unknown word become a name.
  const auto records = parser().parse("ßzzz 50 x 50");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].exercise_name, "SSzzz");
}

TEST(WorkoutParser, WithoutAListNamesCapitalisedWordsAndPhrases) {
  // With an empty list nothing can be matched by name or alias, so a name has to come from the
  // text itself.
  const WorkoutParser bare = WorkoutParser::with_exercises({});
  EXPECT_TRUE(bare.parse("squat 3x12").size() == 1);  // only as a phrase: "squat 3" for 12
  // One number is not enough for a phrase of load and repetitions, and a lower-case word is not
  // taken as a name by itself.
  EXPECT_TRUE(bare.parse("squat 8").empty());
  // Capitals make both words the name, so the set form applies and gives three records, where the
  // lower-case "squat 3x12" above gives one.
  const auto named = bare.parse("Goblet Squat 3x5");
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(named[0].exercise_name, "Goblet Squat");
  EXPECT_EQ(named[0].category, C::Legs);  // from the whole text's words
  const auto phrase = bare.parse("squat 100 kg x 5");
  ASSERT_EQ(phrase.size(), 1u);
  EXPECT_EQ(phrase[0].exercise_name, "Squat");
}

// "name reps=… kg=…" for each record, with the fields that are set.
std::vector<std::string> record_lines(const std::vector<ParsedExercise>& records) {
  // Distance is left out of these lines, so the tables that use them say nothing about it. As in
  // the table above, a weight loses its fraction and is labelled kg in either unit.
  std::vector<std::string> lines;
  for (const ParsedExercise& r : records) {
    std::string line = r.exercise_name;
    if (r.reps) line += " reps=" + std::to_string(*r.reps);
    if (r.weight) line += " kg=" + std::to_string(static_cast<int>(*r.weight));
    if (r.duration_seconds) line += " s=" + std::to_string(*r.duration_seconds);
    lines.push_back(std::move(line));
  }
  return lines;
}

TEST(WorkoutParser, AnAliasNamesAnExerciseOnlyAsWholeWords) {
  const struct {
    std::string_view text;
    std::vector<std::string> records;
  } kCases[] = {
      {"course 1h30 en endurance", {"Running s=5400"}},  // "du" inside "endurance" names nothing
      {"50 du", {"Double Unders reps=50"}},
      {"50 du.", {"Double Unders reps=50"}},
      {"3x5 ohp", {"Overhead Press reps=5", "Overhead Press reps=5", "Overhead Press reps=5"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(record_lines(parser().parse(c.text)), c.records);
  }
}

TEST(WorkoutParser, AnswersLongRunsOfOneKindOfCharacter) {
  // 1'048'576 bytes. A search that began again at every character and ran to the end of the run
  // would take about 5.5 * 10^11 steps, so a parser that did so would stall here rather than give
  // a wrong answer.
  constexpr std::size_t kMiB = 1 << 20;
  const struct {
    std::string_view name;
    std::string text;
    std::vector<std::string> records;
  } kCases[] = {
      {"a 1 MiB word", std::string(kMiB, 'a'), {}},
      {"a 1 MiB word after a load", "bench 80 kg x 8 " + std::string(kMiB, 'b'), {"Bench Press reps=8 kg=80"}},
      {"a 1 MiB word before a load", std::string(kMiB, 'z') + " squat 100 kg x 5", {"Squat reps=5 kg=100"}},
      {"a 1 MiB hyphenated word", std::string(kMiB / 2, 'a') + "-" + std::string(kMiB / 2, 'b'), {}},
      {"a 1 MiB number", std::string(kMiB, '7'), {}},
      {"1 MiB of spaces", "squat" + std::string(kMiB, ' ') + "8", {"Squat reps=8"}},
      {"a 1 MiB word of accented letters", []{ std::string w; while (w.size() < kMiB) w += "\u00e9"; return w; }(), {}},
  };
  for (const auto& c : kCases) {
    // Traces the short name, since the text itself would put a mebibyte into the failure message.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(record_lines(parser().parse(c.text)), c.records);
  }
}

// Texts that no dictation gives but a paste or a stuck transcription may: each is answered, as its short form
// would be, without trying its words again from every word start.
TEST(WorkoutParser, AnswersLongTextsOfManyWords) {
  constexpr std::size_t kMiB = 1 << 20;
  // Adds whole pieces until the size is reached, so the text ends with a complete piece. For "a-"
  // that is a hyphen, and the row that appends "a squat 100 kg x 5" therefore continues the chain.
  // kMiB needs no capture, as it is constexpr and only its value is read.
  const auto repeated = [](std::string_view piece) {
    std::string text;
    while (text.size() < kMiB) text += piece;
    return text;
  };
  const struct {
    std::string_view name;
    std::string text;
    std::vector<std::string> records;
  } kCases[] = {
      {"a 1 MiB hyphen chain", repeated("a-"), {}},
      {"a 1 MiB hyphen chain before a load", repeated("a-") + "a squat 100 kg x 5", {"Squat reps=5 kg=100"}},
      // The next phrase may start inside the chain that the last one ended in.
      {"two phrases joined by a hyphen", "bench 80 kg x 8-b-b 5 6", {"Bench Press reps=8 kg=80", "B-b reps=6 kg=5"}},
      {"\"a \" over 1 MiB", repeated("a "), {}},
      {"\"a \" over 1 MiB before a load", repeated("a ") + "squat 100 kg x 5", {"Squat reps=5 kg=100"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(record_lines(parser().parse(c.text)), c.records);
  }
}

TEST(WorkoutParser, AStoppedParseGivesNoRecords) {
  std::stop_source stop;
  // The same source is used before and after the request, so this shows that merely passing a
  // token changes nothing and that the later empty results come from the stop.
  ASSERT_EQ(parser().parse("squat 3x5 entre 80 et 90 kg", stop.get_token()).size(), 3u);
  // A stop request can't be withdrawn, so the full parse has to come first.
  stop.request_stop();
  EXPECT_TRUE(parser().parse("squat 3x5 entre 80 et 90 kg", stop.get_token()).empty());
  // This text is read in parts, unlike the one above, and the stop has to empty its result too,
  // with no records kept from the first part.
  EXPECT_TRUE(parser().parse("4 sets of 10 push-ups then a 61 s plank", stop.get_token()).empty());
}

TEST(WorkoutParser, ServesSeveralThreadsAtOnce) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so the elements don't move while they are written. Each thread
  // adds to its own element, which is why no lock is needed.
  std::vector<std::size_t> counts(4);
  for (std::size_t t = 0; t < counts.size(); ++t) {
    // The index is captured by value because the loop goes on changing t while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) counts[t] += parser().parse("squat 3x5 entre 80 et 90 kg").size();
    });
  }
  // The counts may be read only after every join; before that the threads could still be writing
  // them.
  for (auto& t : threads) t.join();
  // 20 parses of 3 sets each make 60.
  for (std::size_t n : counts) EXPECT_EQ(n, 60u);
}

}  // namespace
}  // namespace orlix::fitness
