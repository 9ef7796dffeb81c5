/*
 * Gives the sets in every round of a block new sequence numbers that follow a requested order of
 * the current ones. The block's rows are grouped into rounds, each set gets the number it counts
 * as now, and every round must hold exactly the requested numbers before the first row is written.
 * Reads, checks and updates share one transaction, so a refusal or a failed update leaves the
 * block as it was.
 */
#include "workouts/block_sequence.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "orlix/db/transaction.h"
#include "orlix/fitness/repository/workout_repo.h"
#include "workouts/block_rounds_override.h"
#include "workouts/workout_set_writes.h"

namespace orlix::workouts {
namespace {

using fitness::FitnessError;
using fitness::workout_set::Model;

// For refusals that carry a fitness validation error; the range checks on the block index and the
// order's length use invalid_input instead.
WorkoutFailure invalid(std::string_view text) { return fitness_failure(FitnessError::validation(std::string(text))); }

// Inserting a number already seen reports false, which ends the scan at the first duplicate. An
// empty list would pass, so the caller rejects it beforehand.
bool unique_positive(const std::vector<std::int32_t>& order) {
  std::set<std::int32_t> seen;
  return std::all_of(order.begin(), order.end(), [&](std::int32_t n) { return n >= 1 && seen.insert(n).second; });
}

// One round of the block in creation order, with the number each set counts as now: its stored one, or, when
// any set of the round has none, its 1-based place in the round.
struct Round {
  std::vector<Model> sets;
  // Runs parallel to the sets: entry i is the number of set i.
  std::vector<std::int32_t> numbers;
};

std::map<std::int32_t, Round> rounds_of(std::vector<Model> block) {
  std::map<std::int32_t, Round> rounds;
  for (auto& set : block) {
    // Rows without a round number are grouped by their set number. The map keeps rounds in
    // ascending order, which also fixes the order of the final result.
    const std::int32_t key = set.round_number.value_or(set.set_number);
    rounds[key].sets.push_back(std::move(set));
  }
  for (auto& [key, round] : rounds) {
    // All or nothing per round: stored numbers 3, none, 1 are ignored altogether and the sets
    // count as 1, 2, 3 by place.
    const bool numbered = std::all_of(round.sets.begin(), round.sets.end(),
                                      [](const Model& s) { return s.sequence_number.has_value(); });
    for (std::size_t i = 0; i < round.sets.size(); ++i) {
      round.numbers.push_back(numbered ? *round.sets[i].sequence_number : static_cast<std::int32_t>(i + 1));
    }
  }
  return rounds;
}

std::optional<WorkoutFailure> mismatch(const Round& round, const std::vector<std::int32_t>& sorted_order) {
  if (round.numbers.size() != sorted_order.size()) return invalid("Sequence order does not match block set count");
  // Sorts a copy, because the original must stay aligned with the sets. Gaps are fine if both
  // sides share them: 1, 3, 5 accepts the order 5, 1, 3 but not 1, 2, 3.
  std::vector<std::int32_t> numbers = round.numbers;
  std::sort(numbers.begin(), numbers.end());
  if (numbers != sorted_order) return invalid("Sequence order does not match existing sequence numbers");
  return std::nullopt;
}

}  // namespace

WorkoutResult<std::vector<Model>> reorder_block_sequence_of(db::Connection& conn, const FitnessCaller& caller,
                                                            std::int64_t session_id, std::int32_t block_index,
                                                            const std::vector<std::int32_t>& order) {
  if (block_index < 1 || block_index > kMaxBlockIndex) return invalid_input("Block index must be between 1 and 1000");
  if (order.empty() || order.size() > kMaxSequenceEntries) {
    return invalid_input(fmt::format("Sequence order must contain between 1 and {} items", kMaxSequenceEntries));
  }
  if (auto session = fitness::session_or_error(conn, caller.owner_key, caller.user_id, session_id); !session) {
    return session.error();
  }
  if (!unique_positive(order)) return invalid("Sequence order must be unique positive integers");

  // Opened before the sets are read, so the numbers that are checked and those that are rewritten
  // come from the same transaction.
  auto tx = db::Transaction::begin(conn);
  if (!tx) return database_failure(tx.error());
  auto all = fitness::workout_repo::list_sets(conn, session_id);
  if (!all) return fitness_failure(all.error());
  std::vector<Model> block;
  for (auto& set : *all) {
    if (set.block_index == block_index) block.push_back(std::move(set));
  }
  if (block.empty()) return invalid("No sets found for this block");
  auto rounds = rounds_of(std::move(block));

  std::vector<std::int32_t> sorted_order = order;
  std::sort(sorted_order.begin(), sorted_order.end());
  // All rounds are checked before any is changed, as one order applies to each of them.
  for (const auto& [key, round] : rounds) {
    if (auto problem = mismatch(round, sorted_order)) return *problem;
  }

  std::vector<Model> kept;
  for (auto& [key, round] : rounds) {
    for (std::size_t i = 0; i < round.sets.size(); ++i) {
      Model& set = round.sets[i];
      // The search cannot miss, since the check above matched both lists. With the order 3, 1, 2,
      // the set counting as 3 becomes 1, the one counting as 1 becomes 2 and the one counting as 2
      // becomes 3.
      const auto place = std::find(order.begin(), order.end(), round.numbers[i]) - order.begin();
      const auto renumbered = static_cast<std::int32_t>(place + 1);
      // Sets already in place are not written. One without a stored number never equals the new
      // one, so it is written even if its place stays the same.
      if (set.sequence_number == renumbered) {
        kept.push_back(std::move(set));
        continue;
      }
      auto changes = fitness::workout_set::kMapping.change_set_of(set);
      changes.set("sequence_number", std::optional<std::int32_t>(renumbered));
      auto updated = fitness::workout_set::kMapping.update(conn, changes);
      if (!updated) return database_failure(updated.error());
      kept.push_back(std::move(*updated));
    }
  }
  if (auto committed = tx->commit(); !committed) return database_failure(committed.error());
  // Holds only this block's sets, by round and in creation order within each; they are not sorted
  // by their new numbers.
  return kept;
}

}  // namespace orlix::workouts
