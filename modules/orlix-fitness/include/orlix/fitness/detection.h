// Recognisers that turn words into the fitness enumerations: keys supplied by the user, the front end or a
// synchronised document (read leniently), the sport a free text talks about, an exercise's category guessed
// from its name, and a workout's sport derived from its exercises' categories.
//   sport_type_from_key(" Strength Training ")   -> SportType::Strength
//   detect_sport_in_text("Morning run, 5 km")      -> SportType::Running
//   exercise_category_from_name("Ski Erg")         -> ExerciseCategory::Hyrox (its rules are kept as they are:
//                                                     stored rows and other devices derive categories with them)
// Pure functions; safe on any thread.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "orlix/fitness/exercise.h"

namespace orlix::fitness {

// A sport key after trimming, lower-casing A-Z only and turning "-" and " " into "_", with a few aliases
// ("run", "bike", "halterophilie", ...). Anything else gives nothing.
std::optional<SportType> sport_type_from_key(std::string_view key);

// The sport named in a free text (a note, a question, a workout title) by the first keyword of a fixed
// list found in it; short keywords ("run", "swim", "vélo", ...) only as whole words. Never mixed or other.
std::optional<SportType> detect_sport_in_text(std::string_view text);

// One of the 21 category keys after the same normalisation as sport_type_from_key; no aliases.
std::optional<ExerciseCategory> exercise_category_from_key(std::string_view key);

// The category an exercise's name suggests, by ordered substring rules on the lower-cased name; other when
// none holds. Never stretching.
ExerciseCategory exercise_category_from_name(std::string_view name);

// The sport of a workout whose exercises have these categories: hyrox or crossfit when any exercise is,
// weightlifting for olympic lifts among strength work, triathlon for two endurance sports, else the one
// sport all mapped categories agree on, or mixed. Never yoga or other.
SportType sport_from_exercise_categories(std::span<const ExerciseCategory> categories);

}  // namespace orlix::fitness
