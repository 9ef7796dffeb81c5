// The recognisers of sports and exercise categories.
#include "orlix/fitness/detection.h"

#include <gtest/gtest.h>

#include <vector>

namespace orlix::fitness {
namespace {

using C = ExerciseCategory;

// The key is trimmed, A-Z are lowered, and spaces and hyphens become underscores before the
// lookup, which then needs an exact key. " Strength Training " is thus read as
// "strength_training", and the no-break space before "yoga" is trimmed like other white space.
TEST(SportTypeFromKey, ReadsKeysAndAliasesAfterNormalising) {
  struct Case {
    std::string_view key;
    std::optional<SportType> sport;
  };
  const Case kCases[] = {
      {" Strength Training ", SportType::Strength},
      {"HIIT", SportType::Hiit},
      {"olympic weightlifting", SportType::Weightlifting},
      {"Run", SportType::Running},
      {"bike", SportType::Cycling},
      {"interval-training", SportType::Hiit},
      {"haltérophilie", SportType::Weightlifting},
      {"\u00A0yoga\t", SportType::Yoga},
      {"stretching", SportType::Mobility},
      {"mixed", SportType::Mixed},
      {"other", SportType::Other},
      {"weight lifting", std::nullopt},  // 'weight_lifting' is no key
      {"HALTÉROPHILIE", std::nullopt},   // only A-Z are lower-cased: 'É' stays
      {"swim ming", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    // An unknown key gives no value instead of SportType::Other, which is returned for the key
    // "other" itself.
    EXPECT_EQ(sport_type_from_key(c.key), c.sport);
  }
}

// The whole normalised key has to match: "legs day" is refused although it contains "legs". Unlike
// exercise_category_from_name(), this does not search inside the text and does not fall back to
// Other.
TEST(ExerciseCategoryFromKey, ReadsOnlyTheStoredKeys) {
  struct Case {
    std::string_view key;
    std::optional<C> category;
  };
  const Case kCases[] = {
      {"Ski Erg", C::SkiErg}, {"SKI-ERG", C::SkiErg}, {" chest ", C::Chest}, {"Stretching", C::Stretching},
      {"other", C::Other},    {"", std::nullopt},     {"upper body", std::nullopt}, {"legs day", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(exercise_category_from_key(c.key), c.category);
  }
}

// The order of the keyword list decides, not the position in the text. Short words need a boundary
// on both sides: "run" is found in "bike-run", where a hyphen precedes it, but not in "Brunch",
// where a letter does.
TEST(DetectSportInText, TakesTheFirstKeywordShortOnesAsWholeWords) {
  struct Case {
    std::string_view text;
    std::optional<SportType> sport;
  };
  const Case kCases[] = {
      {"Morning run, 5 km", SportType::Running},
      {"Brunch with friends", std::nullopt},  // "run" must be a whole word
      {"Swimming 2 km", std::nullopt},        // "swim" too, and "swimming" is no keyword
      {"swim 2 km", SportType::Swimming},
      {"Cross-fit WOD", SportType::Crossfit},
      {"Hyrox sim with running", SportType::Hyrox},  // the earlier keyword wins
      {"Séance de musculation", SportType::Strength},
      {"Vélo 30 km", SportType::Cycling},
      {"VÉLO!", SportType::Cycling},
      {"Workforce training", SportType::Strength},  // "force" matches inside a word
      {"Haltérophilie le matin", SportType::Weightlifting},
      {"Natation 1500m", SportType::Swimming},
      {"Mobilité hanches", SportType::Mobility},
      {"  yoga\u00A0flow ", SportType::Yoga},
      {"bike-run", SportType::Cycling},  // "bike" comes before "run" in the list
      {"Leg day", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Accented capitals are lowered here, so "VÉLO!" is found, whereas sport_type_from_key()
    // leaves 'É' as it is.
    EXPECT_EQ(detect_sport_in_text(c.text), c.sport);
  }
}

// The first rule that matches wins, and its words may match in the middle of another word, so
// moving a rule or a word changes results. "Backstroke" must reach the swimming rule before the
// one for the back, and "Muscle Up" and "Muscle-up" differ because the hyphen is not turned into a
// space.
TEST(ExerciseCategoryFromName, AppliesTheOrderedRules) {
  struct Case {
    std::string_view name;
    C category;
  };
  const Case kCases[] = {
      {"Power Clean", C::Olympic},
      {"Ski Erg", C::Hyrox},  // rule 2 comes before rule 9
      {"Sandbag Lunges", C::Hyrox},
      {"Muscle Up", C::Crossfit},
      {"Muscle-up", C::Gymnastics},
      {"Cable Crunch", C::Running},  // "crunch" contains "run": kept, stored rows agree with it
      {"Assault Bike", C::Cycling},
      {"Backstroke", C::Swimming},
      {"Rowing", C::Back},
      {"Rowing Machine", C::Rowing},
      {"Skiing", C::SkiErg},
      {"Skipping", C::Crossfit},  // "kipping"
      {"Box Jump", C::Plyometric},
      {"Foam Rolling", C::Mobility},
      {"Push Up", C::Chest},
      {"Lateral Raise", C::Back},  // "lat"
      {"Leg Press", C::Shoulders},  // rule 14 before rule 16
      {"Bench Press", C::Chest},
      {"Hammer Curl", C::Arms},
      {"Goblet Squat", C::Legs},
      {"Hip Thrust", C::Glutes},
      {"Abs", C::Core},
      {"PLANK", C::Core},
      {"Treadmill", C::Cardio},
      {"Elliptical", C::Other},
      {"", C::Other},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The function returns a category for every text; Other stands for a name that no rule
    // matches, the empty one included.
    EXPECT_EQ(exercise_category_from_name(c.name), c.category);
  }
}

// Hyrox outranks the rest, and Crossfit comes next, even beside Olympic. Otherwise categories of
// one family give its sport and a blend gives Mixed. Core and Other do not turn Olympic into a
// blend, and Cardio does not disturb endurance work.
TEST(SportFromExerciseCategories, DerivesOneSportOrMixed) {
  struct Case {
    std::string_view label;
    // May be empty, which gives Mixed. Rowing and SkiErg have no sport of their own: next to
    // Running they are ignored, and Rowing alone leaves nothing to go by, so it gives Mixed too.
    std::vector<C> categories;
    SportType sport;
  };
  const Case kCases[] = {
      {"strength work", {C::Chest, C::Legs}, SportType::Strength},
      {"strength and running", {C::Chest, C::Running}, SportType::Mixed},
      {"olympic with core", {C::Olympic, C::Core}, SportType::Weightlifting},
      {"olympic with other", {C::Olympic, C::Other}, SportType::Weightlifting},
      {"olympic and running", {C::Olympic, C::Running}, SportType::Mixed},
      {"two endurance sports", {C::Running, C::Swimming}, SportType::Triathlon},
      {"endurance with cardio", {C::Cycling, C::Running, C::Cardio}, SportType::Triathlon},
      {"endurance with strength", {C::Running, C::Cycling, C::Chest}, SportType::Mixed},
      {"hyrox among others", {C::Chest, C::Running, C::Hyrox, C::Crossfit}, SportType::Hyrox},
      {"crossfit among others", {C::Olympic, C::Crossfit}, SportType::Crossfit},
      {"gymnastics alone", {C::Gymnastics}, SportType::Crossfit},
      {"plyometrics and cardio", {C::Plyometric, C::Cardio}, SportType::Hiit},
      {"stretching and mobility", {C::Stretching, C::Mobility}, SportType::Mobility},
      {"unmapped ignored", {C::Rowing, C::Running, C::SkiErg}, SportType::Running},
      {"only rowing", {C::Rowing}, SportType::Mixed},
      {"nothing", {}, SportType::Mixed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Two different endurance sports are enough for Triathlon, whichever they are: Cycling with
    // Running counts as much as Running with Swimming.
    EXPECT_EQ(sport_from_exercise_categories(c.categories), c.sport);
  }
}

}  // namespace
}  // namespace orlix::fitness
