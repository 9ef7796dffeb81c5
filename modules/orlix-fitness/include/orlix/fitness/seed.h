// The curated exercise list: the exercises the system knows by itself, each with a stable id ("orlix:" and the
// slug of its name), an English display name, a category, an equipment kind and English and French aliases.
// The order is part of the meaning: the parser's name search and the catalogue's de-duplication walk the list
// from the first entry and keep the first that qualifies, so an earlier entry takes a shared name or alias
// ("ski" belongs to the Hyrox "Ski Erg" at entry 70, not to the machine at entry 89).
//   for (const SeedExercise& e : seed::get_exercises()) ...
// Pure data; safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orlix/fitness/exercise.h"

namespace orlix::fitness {

enum class Equipment {
  None, Barbell, Dumbbell, Kettlebell, Machine, Cable, Band, MedicineBall, WallBall, PullUpBar, Rings, Box,
  Rower, SkiErg, AssaultBike, Sled, Treadmill, Bike, Rope, Other
};

// The key that stands for the equipment wherever it is written as text: "none", "barbell", "medicine_ball", ...
std::string_view equipment_key(Equipment equipment);

struct SeedExercise {
  std::string id;                    // "orlix:bench-press"
  std::string name;                  // display name, also the name the parser returns
  std::vector<std::string> aliases;  // other names in a fixed order; compared lower-cased
  ExerciseCategory category = ExerciseCategory::Other;
  Equipment equipment = Equipment::None;

  friend bool operator==(const SeedExercise&, const SeedExercise&) = default;
};

namespace seed {

// A new copy of the 146 curated entries, in list order. Five ids occur twice (the Hyrox and machine "Ski
// Erg", the running distances listed again as cardio); the first occurrence wins wherever the list is
// searched in order.
std::vector<SeedExercise> get_exercises();

}  // namespace seed
}  // namespace orlix::fitness
