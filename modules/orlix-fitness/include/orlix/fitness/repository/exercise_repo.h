// Data access for the `exercises` table: keeps its shared catalogue rows in step with the exercise catalogue,
// and lists the exercises an account may see.
//   auto inserted = exercise_repo::ensure_catalog_seeded(conn, catalog_exercises());
//   auto visible = exercise_repo::list_visible(conn, user_id, owner_key);
// Runs on the plain connection; every statement commits on its own. Catalogue rows are those with
// `is_custom` false and NULL `user_id` and `owner_key`; seeding reads and writes only them. Every database
// failure is FitnessError::Database.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "orlix/db/repository/condition.h"
#include "orlix/fitness/catalog.h"
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/fitness_error.h"

namespace orlix::fitness::exercise_repo {

// Serialises seeding runs across the process, so two runs never insert the same missing entry twice. Taken
// by ensure_catalog_seeded itself; callers take it before no other lock.
extern std::mutex CATALOG_SEED_LOCK;

// Brings the catalogue rows in line with `catalog`: each entry's row is found by `catalog_id`, else by its
// name (trimmed, lower-cased); a found row whose catalogue id, name, category or equipment differs is
// updated at once, a missing entry is inserted (100 rows per INSERT, `created_at` = one now for the run).
// Returns the number of rows inserted; a second run returns 0 and writes nothing. Rows already written stay
// when a later statement fails.
FitnessResult<std::uint64_t> ensure_catalog_seeded(db::Connection& conn, std::span<const CatalogExercise> catalog,
                                                   const time::Clock& clock = time::system_clock());

// "Visible to the account": a shared catalogue row, or a row whose `user_id` and `owner_key` are the
// account's. Over the `exercises` table, values bound.
db::Condition visibility_condition(std::int64_t user_id, std::string_view owner_key);

// Sorted by name. With both arguments: the visible rows; with a user id alone: rows of that user or of no
// user; without a user id: the shared catalogue rows.
FitnessResult<std::vector<exercise::Model>> list_visible(db::Connection& conn, std::optional<std::int64_t> user_id,
                                                         std::optional<std::string_view> owner_key);

// The visible rows among `ids`, in the database's order; ids not visible are missing. An empty list reads
// nothing.
FitnessResult<std::vector<exercise::Model>> list_by_ids(db::Connection& conn, std::span<const std::int64_t> ids,
                                                        std::int64_t user_id, std::string_view owner_key);

}  // namespace orlix::fitness::exercise_repo
