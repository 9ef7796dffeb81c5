// Personal records after sync. They are derived from workout sets and never synced, so workouts received from
// another device leave them behind until they are rebuilt. One persistent mark per account, the sync state
// entry "fitness_derivations_dirty_v1", keeps that promise across restarts: a page holding workouts sets it to
// "true" before applying them, and a rebuild that committed sets it to "false". Only the exact text "true"
// counts as set; an absent entry is not dirty.
//   if (auto rebuilt = domain::rebuild_fitness_derivations_if_dirty(conn, scope, user_id); !rebuilt) ...
// Both take fitness::pr_repo::PR_MUTATION_LOCK (waiting as long as needed) around the rebuild's transaction.
// `conn` must not be inside a transaction.
#pragma once

#include <cstdint>
#include <string_view>

#include "orlix/core/clock.h"
#include "orlix/db/connection.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

inline constexpr std::string_view kFitnessDerivationsDirtyKey = "fitness_derivations_dirty_v1";

// Rebuilds every personal record of the account (owner key = the account scope) in one transaction, then
// writes the mark "false". FitnessRecalculation when the rebuild fails (nothing of it kept, the mark
// unchanged); Database when the transaction or the mark cannot be written (a mark left "true" after a
// committed rebuild only costs a second rebuild).
DomainResult<void> rebuild_fitness_derivations(db::Connection& conn, std::string_view account_scope,
                                               std::int64_t user_id, const time::Clock& clock = time::system_clock());

// Rebuilds only when the mark reads exactly "true"; true when a rebuild ran. A failed read is Database.
DomainResult<bool> rebuild_fitness_derivations_if_dirty(db::Connection& conn, std::string_view account_scope,
                                                        std::int64_t user_id,
                                                        const time::Clock& clock = time::system_clock());

}  // namespace orlix::sync::domain
