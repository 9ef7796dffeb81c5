/*
 * Recomputes an account's personal records from its workouts and then lowers the mark that asked
 * for it. The conditional function reads the mark and hands over to the unconditional one, which
 * does the work under the shared lock.
 */
#include "sync/domain/fitness_derivations.h"

#include <mutex>
#include <utility>

#include "orlix/db/repository/sync_local.h"
#include "orlix/db/transaction.h"
#include "orlix/fitness/repository/pr_repo.h"
#include "sync/domain/domain_failures.h"

namespace orlix::sync::domain {
DomainResult<void> rebuild_fitness_derivations(db::Connection& conn, std::string_view account_scope,
                                               std::int64_t user_id, const time::Clock& clock) {
  // Held until the function returns, so it covers the write of the mark as well as the
  // transaction.
  std::lock_guard records_lock(fitness::pr_repo::PR_MUTATION_LOCK);
  {
    auto tx = db::Transaction::begin(conn);
    if (!tx) return database(std::move(tx).error());
    if (auto rebuilt = fitness::pr_repo::recalculate_records(conn, user_id, account_scope, std::nullopt, clock);
        !rebuilt) {
      // Leaves the block without a commit, and the cause in `rebuilt` is replaced by this one
      // kind.
      return SyncDomainError(SyncDomainError::Kind::FitnessRecalculation);
    }
    if (Status committed = tx->commit(); !committed) return database(std::move(committed).error());
  }
  const db::LocalSyncRepository repository(clock);
  // Written only after the commit. In the opposite order, a crash between the two would leave
  // stale records with nothing asking for a rebuild.
  if (Status marked = repository.set_state(conn, account_scope, kFitnessDerivationsDirtyKey, "false"); !marked) {
    return database(std::move(marked).error());
  }
  return {};
}

DomainResult<bool> rebuild_fitness_derivations_if_dirty(db::Connection& conn, std::string_view account_scope,
                                                        std::int64_t user_id, const time::Clock& clock) {
  auto mark = db::LocalSyncRepository(clock).get_state(conn, account_scope, kFitnessDerivationsDirtyKey);
  if (!mark) return database(std::move(mark).error());
  // An absent entry is an empty optional, which compares unequal to any text, so it ends here too.
  if (*mark != "true") return false;
  if (auto rebuilt = rebuild_fitness_derivations(conn, account_scope, user_id, clock); !rebuilt) {
    return std::move(rebuilt).error();
  }
  return true;
}

}  // namespace orlix::sync::domain
