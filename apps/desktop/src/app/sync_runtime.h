// The encrypted sync's per-application runtime: the status that the last sync operation published (what the
// overview shows, for the account and session it names) and the operation mutex that serialises sync runs,
// conflict resolutions and audio operations inside this process. Created with the application state and
// shared by every sync operation.
//   { std::lock_guard run(runtime.operation_mutex()); ... }          // after the account's lock file
//   { auto status = runtime.status().write(); status->phase = sync::SyncPhase::Pushing; }
// Safe from any thread. The operation mutex is taken after the account's lock file and before the sync
// context is opened; the status lock only for the few assignments of one publication.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "app/rw_lock.h"
#include "orlix/sync/sync_status_records.h"

namespace orlix::app {

// The runtime status with the account and session generation of the operation that published it.
struct PublishedSyncStatus {
  std::optional<std::string> account_scope;
  std::optional<std::uint64_t> session_generation;
  sync::SyncRuntimeStatus status;  // phase idle, everything else unset, until the first publication
};

class SyncRuntime {
 public:
  RwLock<PublishedSyncStatus>& status() { return status_; }
  std::mutex& operation_mutex() { return operation_mutex_; }

 private:
  RwLock<PublishedSyncStatus> status_;
  std::mutex operation_mutex_;
};

}  // namespace orlix::app
