/*
 * Turns a free-form name into one stored exercise row. The name is first reduced to the
 * catalogue's spelling where there is one, then searched among the rows visible to the caller, and
 * inserted only when the search finds nothing. Search and insert are separate statements, so a
 * caller that must avoid duplicates wraps the call in a transaction.
 */
#include "workouts/exercise_resolution.h"

#include <algorithm>
#include <vector>

#include "orlix/core/lowercase.h"
#include "orlix/core/white_space.h"
#include "orlix/db/bound_query.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/detection.h"
#include "orlix/fitness/repository/exercise_repo.h"

namespace orlix::workouts {

using fitness::FitnessError;

const fitness::CatalogExercise* catalogue_entry_for(std::string_view name) {
  const auto canonical = fitness::catalog::canonical_exercise_name(name);
  if (!canonical) return nullptr;
  const auto& catalog = fitness::catalog_exercises();
  // The canonical name must equal an entry's name exactly; without such an entry the result is
  // null, as for an unknown name.
  const auto it = std::find_if(catalog.begin(), catalog.end(), [&](const auto& e) { return e.name == *canonical; });
  return it == catalog.end() ? nullptr : &*it;
}

fitness::FitnessResult<fitness::exercise::Model> resolve_exercise(db::Connection& conn, std::string_view name,
                                                                  const FitnessCaller& caller, time::Timestamp now,
                                                                  const NewExerciseDetails& details) {
  const auto canonical = fitness::catalog::canonical_exercise_name(name);
  // An alias is stored and searched under the catalogue's name, so "développé couché" looks for
  // "bench press".
  const std::string stored_name(text::trim_white_space(canonical ? *canonical : name));
  const std::string lookup = text::to_lowercase(stored_name);
  const fitness::CatalogExercise* entry = catalogue_entry_for(name);

  const db::Condition visible = fitness::exercise_repo::visibility_condition(caller.user_id, caller.owner_key);
  // The parentheses keep the OR together; without them a name match would bypass the visibility
  // condition. Parameters are appended in placeholder order: name, catalogue id if any, then
  // visibility.
  std::string sql = "SELECT * FROM exercises WHERE (unicode_lower(name) = ?";
  std::vector<db::SqlValue> params{db::SqlValue(lookup)};
  if (entry != nullptr) {
    sql += " OR catalog_id = ?";
    params.emplace_back(entry->id);
  }
  // Shared rows are created without a user id, so descending order puts the caller's own row
  // first.
  sql += ") AND " + visible.sql + " ORDER BY user_id DESC LIMIT 1";
  params.insert(params.end(), visible.params.begin(), visible.params.end());
  auto row = db::query_first_row(conn, sql, params);
  if (!row) return FitnessError::database(row.error());
  if (*row) {
    auto found = fitness::exercise::kMapping.read(**row);
    if (!found) return FitnessError::database(found.error());
    return std::move(*found);
  }

  fitness::exercise::Model created{.name = stored_name, .equipment = details.equipment, .created_at = now};
  // For a catalogue entry the requested category is ignored, and the requested equipment stays
  // only if the entry has none.
  if (entry != nullptr) {
    created.category = entry->category;
    if (entry->equipment) created.equipment = entry->equipment;
    created.catalog_id = entry->id;
  } else {
    created.category = details.category.value_or(fitness::exercise_category_from_name(stored_name));
    created.is_custom = true;
    created.user_id = caller.user_id;
    created.owner_key = caller.owner_key;
  }
  auto changes = fitness::exercise::kMapping.change_set_of(created);
  // The id is left for the database to assign; the insert returns the stored row with it.
  changes.take("id");
  auto stored = fitness::exercise::kMapping.insert(conn, changes);
  if (!stored) return FitnessError::database(stored.error());
  return std::move(*stored);
}

}  // namespace orlix::workouts
