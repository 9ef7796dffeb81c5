/*
 * Creates exercises for a caller and lists the visible ones. Both paths seed the catalogue before
 * anything else, because name lookups and folding work against its stored rows. Creating then
 * resolves the name in a transaction of its own. Listing first folds custom rows that the
 * catalogue already covers, under the record lock and in one transaction, and only then reads the
 * rows and attaches aliases from the in-memory catalogue.
 */
#include "workouts/exercise_list.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <fmt/format.h>

#include "orlix/core/log.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"
#include "orlix/db/bound_query.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/detection.h"
#include "orlix/fitness/repository/exercise_repo.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "workouts/exercise_resolution.h"
#include "workouts/fitness_log_target.h"
#include "workouts/fitness_text.h"

namespace orlix::workouts {
namespace {

using fitness::FitnessError;
using ExerciseModel = fitness::exercise::Model;

constexpr std::size_t kMaxExerciseNameCharacters = 120;
constexpr std::size_t kKeptEquipmentCharacters = 80;

// Passes on the number of inserted rows, so that the list can log only a seeding that added
// something.
WorkoutResult<std::uint64_t> seed_catalog(db::Connection& conn, const time::Clock& clock) {
  auto inserted = fitness::exercise_repo::ensure_catalog_seeded(conn, fitness::catalog_exercises(), clock);
  if (!inserted) return fitness_failure(inserted.error());
  return *inserted;
}

// The stored shared row of the catalogue entry that `name` stands for, if any.
fitness::FitnessResult<std::optional<std::int64_t>> catalogue_row_for(db::Connection& conn, std::string_view name) {
  // A name outside the catalogue and an entry without a stored row both give an empty result; only
  // a failed statement is an error.
  const fitness::CatalogExercise* entry = catalogue_entry_for(name);
  if (entry == nullptr) return std::optional<std::int64_t>();
  auto row = db::query_first_row(conn, "SELECT id FROM exercises WHERE catalog_id = ? AND is_custom = 0 LIMIT 1",
                                 {db::SqlValue(entry->id)});
  if (!row) return FitnessError::database(row.error());
  if (!*row) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>((**row).values().at(0).as_integer());
}

// Moves the custom exercise's sets to `target` and removes it with its records.
fitness::FitnessStatus fold_into(db::Connection& conn, std::int64_t custom, std::int64_t target) {
  // Bound in placeholder order: the new exercise id first, the old one second.
  const std::vector<db::SqlValue> moved{db::SqlValue(target), db::SqlValue(custom)};
  if (auto done = db::execute_bound(conn, "UPDATE workout_sets SET exercise_id = ? WHERE exercise_id = ?", moved);
      !done) {
    return FitnessError::database(done.error());
  }
  // The sets have moved by now, so deleting the records and then the exercise leaves neither
  // pointing at a row that is gone.
  const std::vector<db::SqlValue> id{db::SqlValue(custom)};
  if (auto done = db::execute_bound(conn, "DELETE FROM personal_records WHERE exercise_id = ?", id); !done) {
    return FitnessError::database(done.error());
  }
  if (auto done = db::execute_bound(conn, "DELETE FROM exercises WHERE id = ?", id); !done) {
    return FitnessError::database(done.error());
  }
  return std::monostate{};
}

// Inside the transaction: folds every custom exercise of the caller that a catalogue row stands for; the
// catalogue rows that took some over, ascending.
fitness::FitnessResult<std::vector<std::int64_t>> fold_aliases(db::Connection& conn, const FitnessCaller& caller) {
  auto rows = db::query_rows(conn, "SELECT * FROM exercises WHERE is_custom = 1 AND user_id = ? AND owner_key = ?",
                             {db::SqlValue(caller.user_id), db::SqlValue(caller.owner_key)});
  if (!rows) return FitnessError::database(rows.error());
  // A set, since several custom rows can fold into one catalogue row: if 41 and 57 both go into 9,
  // the result is just 9, and its records are rebuilt once.
  std::set<std::int64_t> targets;
  for (const auto& row : *rows) {
    auto custom = fitness::exercise::kMapping.read(row);
    if (!custom) return FitnessError::database(custom.error());
    auto target = catalogue_row_for(conn, custom->name);
    if (!target) return std::move(target).error();
    // A custom row without a catalogue match stays as it is. Folding a row into itself would
    // delete it along with its records, hence the id test.
    if (!*target || **target == custom->id) continue;
    // The first failure ends the loop; the caller then returns without committing, so the folds
    // before it don't stand alone.
    if (auto folded = fold_into(conn, custom->id, **target); !folded) return std::move(folded).error();
    targets.insert(**target);
  }
  return std::vector<std::int64_t>(targets.begin(), targets.end());
}

WorkoutResult<std::size_t> reconcile_curated_aliases(db::Connection& conn, const FitnessCaller& caller,
                                                     const time::Clock& clock) {
  // Taken before the transaction begins and, being declared first, released only after the
  // transaction object is destroyed. No other holder of the lock can therefore change records
  // between the folding and the commit.
  std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
  auto tx = db::Transaction::begin(conn);
  if (!tx) return step_failure("Failed to begin exercise reconciliation: ", tx.error());
  auto targets = fold_aliases(conn, caller);
  if (!targets) return step_failure("Failed to reconcile exercise aliases: ", targets.error());
  // The catalogue rows now own more sets, so their records are recomputed from them. This happens
  // before the commit, so moved sets never become visible with stale records.
  if (!targets->empty()) {
    auto rebuilt = fitness::pr_repo::recalculate_for_exercises(conn, caller.user_id, caller.owner_key, *targets, clock);
    if (!rebuilt) return step_failure("Failed to rebuild reconciled records: ", rebuilt.error());
  }
  if (auto committed = tx->commit(); !committed) {
    return step_failure("Failed to commit exercise reconciliation: ", committed.error());
  }
  return targets->size();
}

// The catalogue's aliases by lower-cased display name; a later entry of the same name wins.
std::map<std::string, std::vector<std::string>> catalogue_aliases() {
  std::map<std::string, std::vector<std::string>> aliases;
  // Lower-cased like the key that list_caller_exercises looks up; the two must stay alike or no
  // alias is found.
  for (const auto& entry : fitness::catalog_exercises()) aliases[text::to_lowercase(entry.name)] = entry.aliases;
  return aliases;
}

}  // namespace

// Name and category are checked before the first database call, so refused input writes nothing,
// not even the catalogue.
WorkoutResult<ExerciseModel> create_caller_exercise(db::Connection& conn, const FitnessCaller& caller,
                                      const records::CreateExerciseInput& input, const time::Clock& clock) {
  const std::string_view name = text::trim_white_space(input.name);
  // The cut copy is shorter in bytes only when the name has more than 120 code points. So 120
  // two-byte letters pass at 240 bytes, and 121 fail.
  if (name.empty() || first_characters(name, kMaxExerciseNameCharacters).size() < name.size()) {
    return invalid_input("Exercise name must contain 1 to 120 characters");
  }
  NewExerciseDetails details;
  if (input.category) {
    details.category = fitness::exercise_category_from_key(*input.category);
    if (!details.category) return invalid_input("Unknown exercise category: " + *input.category);
  }
  // Runs ahead of the transaction, so the seeded rows don't depend on whether the exercise itself
  // is stored.
  if (auto seeded = seed_catalog(conn, clock); !seeded) return seeded.error();
  details.equipment = trimmed_prefix(input.equipment, kKeptEquipmentCharacters);

  auto tx = db::Transaction::begin(conn);
  if (!tx) return database_failure(tx.error());
  auto exercise = resolve_exercise(conn, name, caller, clock.now(), details);
  if (!exercise) return fitness_failure(exercise.error());
  if (auto committed = tx->commit(); !committed) return database_failure(committed.error());
  return std::move(*exercise);
}

WorkoutResult<ListedExercises> list_caller_exercises(db::Connection& conn, const FitnessCaller& caller,
                                                     const time::Clock& clock) {
  // The order matters: folding needs the stored catalogue rows, and listing must come after
  // folding or it would still show the custom rows about to go.
  auto seeded = seed_catalog(conn, clock);
  if (!seeded) return seeded.error();
  if (*seeded > 0) log::info(kFitnessTarget, "Seeded offline exercise catalogue (inserted={})", *seeded);
  auto folded = reconcile_curated_aliases(conn, caller, clock);
  if (!folded) return folded.error();
  if (*folded > 0) log::info(kFitnessTarget, "Reconciled curated exercise aliases (count={})", *folded);

  auto rows = fitness::exercise_repo::list_visible(conn, caller.user_id, caller.owner_key);
  if (!rows) return fitness_failure(rows.error());
  const auto aliases = catalogue_aliases();
  ListedExercises listed{.folded = *folded};
  for (auto& row : *rows) {
    // The lookup has to precede the next line, which moves the row and its name away.
    const auto known = aliases.find(text::to_lowercase(row.name));
    records::ExerciseResponse response = records::exercise_response(std::move(row));
    if (known != aliases.end()) response.aliases = known->second;
    listed.exercises.push_back(std::move(response));
  }
  return listed;
}

}  // namespace orlix::workouts
