// The `exercises` table: entries of the built-in exercise catalogue and the user's own exercises, and the
// two fitness enumerations keyed by sport and exercise category.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/mapping.h"

namespace orlix::fitness {

// The sport of a workout session.
enum class SportType {
  // Some of these names, such as Running and Hyrox, also occur in ExerciseCategory, but both enums
  // are scoped, so a category never converts to a sport implicitly; sport_from_exercise_categories
  // derives one from the other.
  Strength, Weightlifting, Crossfit, Hyrox, Running, Swimming, Cycling, Triathlon, Hiit, Yoga, Mobility, Mixed, Other
};
// Pairs each enumerator with its text. The texts are lower-case, the form sport_type_from_key
// reduces its input to, so " Running " becomes "running" before it is looked up. A new enumerator
// needs its own pair here.
inline constexpr auto kSportTypeTexts = db::enum_table<SportType>("SportType", {{SportType::Strength, "strength"},
                                                                                {SportType::Weightlifting, "weightlifting"},
                                                                                {SportType::Crossfit, "crossfit"},
                                                                                {SportType::Hyrox, "hyrox"},
                                                                                {SportType::Running, "running"},
                                                                                {SportType::Swimming, "swimming"},
                                                                                {SportType::Cycling, "cycling"},
                                                                                {SportType::Triathlon, "triathlon"},
                                                                                {SportType::Hiit, "hiit"},
                                                                                {SportType::Yoga, "yoga"},
                                                                                {SportType::Mobility, "mobility"},
                                                                                {SportType::Mixed, "mixed"},
                                                                                {SportType::Other, "other"}});
// The argument's value is ignored; only its type matters. An unqualified enum_texts(value) finds
// this overload through the enum's namespace, so generic code can reach the table without naming
// it.
constexpr const auto& enum_texts(SportType) { return kSportTypeTexts; }

// The kind of exercise, by muscle group, discipline or training style. Other is the fallback when
// exercise_category_from_name finds no rule that holds.
enum class ExerciseCategory {
  Chest, Back, Shoulders, Arms, Legs, Core, Glutes, Olympic, Crossfit, Gymnastics, Plyometric,
  Hyrox, Running, Cycling, Swimming, Rowing, SkiErg, Cardio, Mobility, Stretching, Other
};
// The text is not always the enumerator's name in lower case: SkiErg is "ski_erg". A key typed
// "Ski-Erg" also becomes "ski_erg" once lower-cased with "-" turned into "_".
inline constexpr auto kExerciseCategoryTexts = db::enum_table<ExerciseCategory>(
    "ExerciseCategory", {{ExerciseCategory::Chest, "chest"},           {ExerciseCategory::Back, "back"},
                         {ExerciseCategory::Shoulders, "shoulders"},   {ExerciseCategory::Arms, "arms"},
                         {ExerciseCategory::Legs, "legs"},             {ExerciseCategory::Core, "core"},
                         {ExerciseCategory::Glutes, "glutes"},         {ExerciseCategory::Olympic, "olympic"},
                         {ExerciseCategory::Crossfit, "crossfit"},     {ExerciseCategory::Gymnastics, "gymnastics"},
                         {ExerciseCategory::Plyometric, "plyometric"}, {ExerciseCategory::Hyrox, "hyrox"},
                         {ExerciseCategory::Running, "running"},       {ExerciseCategory::Cycling, "cycling"},
                         {ExerciseCategory::Swimming, "swimming"},     {ExerciseCategory::Rowing, "rowing"},
                         {ExerciseCategory::SkiErg, "ski_erg"},        {ExerciseCategory::Cardio, "cardio"},
                         {ExerciseCategory::Mobility, "mobility"},     {ExerciseCategory::Stretching, "stretching"},
                         {ExerciseCategory::Other, "other"}});
constexpr const auto& enum_texts(ExerciseCategory) { return kExerciseCategoryTexts; }

namespace exercise {

// One row of the table. A shared catalogue row has is_custom false and neither user_id nor
// owner_key; an account's own row carries both, and exercise_repo decides visibility from these
// two.
struct Model {
  std::int64_t id = 0;
  std::string name;
  ExerciseCategory category = ExerciseCategory::Other;
  std::optional<std::string> equipment;   // equipment key such as "barbell" or "none"
  std::optional<std::string> catalog_id;  // the catalogue entry the row stands for, when it stands for one
  bool is_custom = false;                 // created by the user
  // Empty rather than 0 when the row belongs to no user, since the shared rows are recognised by
  // NULL in this column.
  std::optional<std::int64_t> user_id;
  // Read together with user_id: a row whose user_id matches but whose owner_key differs is not
  // visible to the account.
  std::optional<std::string> owner_key;
  time::Timestamp created_at;

  // Compares every member, id and created_at included, so two rows describing the same exercise
  // under different ids are unequal.
  friend bool operator==(const Model&, const Model&) = default;
};

// Ties each column to the member that holds it, with id as the key. A member added to Model stays
// out of the table's mapping until it gets a line here.
inline constexpr db::Mapping kMapping{
    "exercises",
    db::key("id", &Model::id),
    db::field("name", &Model::name),
    db::field("category", &Model::category),
    db::field("equipment", &Model::equipment),
    db::field("catalog_id", &Model::catalog_id),
    db::field("is_custom", &Model::is_custom),
    db::field("user_id", &Model::user_id),
    db::field("owner_key", &Model::owner_key),
    db::field("created_at", &Model::created_at),
};

}  // namespace exercise
}  // namespace orlix::fitness
