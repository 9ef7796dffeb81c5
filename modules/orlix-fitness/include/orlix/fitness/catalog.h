// The exercise catalogue: the application's fixed list of known exercises, merged once per process from the
// curated list (seed::get_exercises, with its aliases) and the external exercise records compiled into the
// application. A curated entry wins over an external one of the same name. Sorted by lower-cased name, no two
// entries share a trimmed, lower-cased name, never changed after it is built.
//   if (auto name = catalog::canonical_exercise_name("  BENCH   press!! ")) ...   // "Bench Press"
//   if (const CatalogExercise* e = catalog::reconcile_exercise_name("Bench Presss")) ...
// Every function builds the catalogue on first use (once, whichever thread comes first; the others wait) and
// then reads it without locking. Entries and the names returned live as long as the process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/fitness/exercise.h"

namespace orlix::fitness {

struct CatalogExercise {
  std::string id;                        // "orlix:bench-press", or "free-exercise-db:" and the record's id
  std::string name;                      // display name
  std::vector<std::string> aliases;      // curated aliases in order; none for external entries
  std::optional<std::string> equipment;  // equipment key ("barbell", "none", "kettlebells", ...); always set
                                         // for curated entries
  ExerciseCategory category = ExerciseCategory::Other;

  friend bool operator==(const CatalogExercise&, const CatalogExercise&) = default;
};

// The whole catalogue in its order. The exercises table is seeded from it.
const std::vector<CatalogExercise>& catalog_exercises();

// The form exercise names are compared in: trimmed, lower-cased, the French accents of a, c, e, i, o, u and
// y folded ("é" -> "e"; "ñ", "ß", "ø" and the like kept), every run of characters other than letters and
// digits made one space, no space at either end. '  Développé-Couché !! ' -> 'developpe couche'.
std::string normalize_exercise_name(std::string_view text);

namespace catalog {

// The entry whose id equals `id` trimmed, exactly and case-sensitively; nullptr when none or when the id is
// blank.
const CatalogExercise* catalog_exercise_by_id(std::string_view id);

// The display name of the first entry (catalogue order) whose name or an alias has the normalised form of
// `name`; nothing when none does. Only equality counts.
std::optional<std::string_view> canonical_exercise_name(std::string_view name);

// The entry a free-text exercise name stands for, exactly or by Jaro-Winkler similarity, ignoring qualifier
// words such as "strict" or "reps"; nullptr when the best match is not close enough (0.90, or 0.94 for
// names of 6 characters or fewer) or not clearly better than the next (by 0.025), so two equal best matches
// give nothing.
const CatalogExercise* reconcile_exercise_name(std::string_view name);

}  // namespace catalog
}  // namespace orlix::fitness
