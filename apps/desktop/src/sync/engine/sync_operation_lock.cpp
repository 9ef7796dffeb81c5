/*
 * Takes the lock file before the mutex, so when the file is held elsewhere its error returns
 * without this thread waiting on the mutex.
 */
#include "sync/engine/sync_operation_lock.h"

#include "app/app_state.h"

namespace orlix::sync::engine {

EngineResult<SyncOperationLock> lock_sync_operation(const app::AppState& state, std::string_view account_scope) {
  auto file_lock = acquire_account_sync_lock(state, account_scope);
  if (!file_lock) return file_lock.error();
  return SyncOperationLock(std::move(*file_lock), std::unique_lock(state.sync_runtime()->operation_mutex()));
}

}  // namespace orlix::sync::engine
