/*
 * Reads the caller's personal records through one shared query helper and rebuilds them under the
 * record lock. Both listing functions go through select_records, which scopes rows to the caller's
 * user id and owner key. One then reduces the rows in memory to the best per exercise and kind,
 * while the other leaves the ordering to SQL. The rebuild takes the lock, then opens a
 * transaction, and hands the work to the record repository.
 */
#include "workouts/personal_record_lists.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "orlix/db/bound_query.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/repository/pr_repo.h"

namespace orlix::workouts {
namespace {

using fitness::FitnessError;

// The caller's personal records that also meet `condition` (its values in `extra`), in `order` (SQL text).
fitness::FitnessResult<std::vector<fitness::personal_record::Model>> select_records(
    db::Connection& conn, const FitnessCaller& caller, std::string_view condition, std::vector<db::SqlValue> extra,
    std::string_view order) {
  // The two fixed values come first because the placeholders are positional: values in `extra`
  // must follow the order of the question marks in `condition`. That text is appended directly
  // after the owner test, so it has to start with a space and AND, or be empty.
  std::vector<db::SqlValue> params{db::SqlValue(caller.user_id), db::SqlValue(caller.owner_key)};
  for (auto& value : extra) params.push_back(std::move(value));
  auto rows = db::query_rows(conn,
                             "SELECT * FROM personal_records WHERE user_id = ? AND owner_key = ?" +
                                 std::string(condition) + std::string(order),
                             params);
  if (!rows) return FitnessError::database(rows.error());
  std::vector<fitness::personal_record::Model> records;
  records.reserve(rows->size());
  for (const auto& row : *rows) {
    // One row that cannot be read fails the whole list, so a caller never gets a partial one.
    auto record = fitness::personal_record::kMapping.read(row);
    if (!record) return FitnessError::database(record.error());
    records.push_back(std::move(*record));
  }
  return records;
}

// Expects rows in any order and makes one pass. For values 100, 105 and 105 of one exercise and a
// kind where higher is better, 100 takes the slot, the first 105 replaces it and the second, being
// equal, is dropped.
std::vector<fitness::personal_record::Model> current_best_records(std::vector<fitness::personal_record::Model> rows) {
  std::vector<fitness::personal_record::Model> kept;
  std::map<std::pair<std::int64_t, fitness::RecordType>, std::size_t> position;  // key -> index in `kept`
  for (auto& row : rows) {
    // kept.size() is the index the push below will fill, so the map entry is right once the row is
    // appended. When the key already exists the number is ignored and `slot` points at the earlier
    // entry.
    const auto [slot, first] = position.try_emplace({row.exercise_id, row.record_type}, kept.size());
    if (first) {
      kept.push_back(std::move(row));
      continue;
    }
    auto& held = kept[slot->second];
    const bool better = fitness::pr_repo::lower_is_better(row.record_type) ? row.value < held.value
                                                                            : row.value > held.value;
    if (better) held = std::move(row);
  }
  // Sorting has to wait until the loop is over, since it moves elements and the indexes in
  // `position` would no longer match. Records achieved at the same instant keep the order in which
  // their keys were first met.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.achieved_at > b.achieved_at; });
  return kept;
}

}  // namespace

WorkoutResult<std::vector<fitness::personal_record::Model>> current_personal_records(db::Connection& conn,
                                                                                     const FitnessCaller& caller) {
  auto rows = select_records(conn, caller, "", {}, "");
  if (!rows) return fitness_failure(rows.error());
  return current_best_records(std::move(*rows));
}

WorkoutResult<std::vector<fitness::personal_record::Model>> exercise_personal_records(db::Connection& conn,
                                                                                      const FitnessCaller& caller,
                                                                                      std::int64_t exercise_id) {
  auto rows = select_records(conn, caller, " AND exercise_id = ?", {db::SqlValue(exercise_id)},
                             " ORDER BY achieved_at DESC");
  if (!rows) return fitness_failure(rows.error());
  return std::move(*rows);
}

WorkoutResult<std::uint32_t> rebuild_personal_records(db::Connection& conn, const FitnessCaller& caller,
                                                      const time::Clock& clock) {
  // Declared before the transaction, so it is released after the transaction object is destroyed,
  // on every return path.
  std::lock_guard records(fitness::pr_repo::PR_MUTATION_LOCK);
  auto tx = db::Transaction::begin(conn);
  if (!tx) return database_failure(tx.error());
  auto rebuilt = fitness::pr_repo::recalculate_records(conn, caller.user_id, caller.owner_key, std::nullopt, clock);
  if (!rebuilt) return fitness_failure(rebuilt.error());
  // The count is returned only after the commit succeeds; a failed commit reports a database
  // failure instead.
  if (auto committed = tx->commit(); !committed) return database_failure(committed.error());
  return *rebuilt;
}

}  // namespace orlix::workouts
