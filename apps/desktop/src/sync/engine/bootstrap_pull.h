// The bootstrap of a device that never pulled: the account's whole change history is downloaded into the
// bootstrap spool page by page, nothing applied, and only once the download is complete replayed in kind
// order (projects, notes, tasks, exercises, workouts, the rest); then fitness derivations are rebuilt, the last
// cursor acknowledged and the spool removed. One call does at most 10 pages, then at most 10 replay batches;
// every step is durable, so a large history takes several runs and survives errors, restarts and crashes.
//   auto pulled = engine::bootstrap_pull_and_apply(context, root_key, key_epoch);
//   if (pulled && !pulled->caught_up) ...the next run continues
// A page request that fails for want of service (service_unavailable, rate_limited, offline) is retried 3
// times, waiting on the context's steady clock. Errors while opening or downloading keep the spool; any error
// of the replay or the fitness rebuild discards it, so the next bootstrap starts again from cursor 0. Runs
// under the account's sync lock, on the blocking pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "orlix/sync/root_key.h"
#include "orlix/sync/sync_api_error.h"
#include "sync/engine/remote_pull.h"
#include "sync/engine/sync_context.h"

namespace orlix::sync::engine {

inline constexpr int kBootstrapPageRetries = 3;
inline constexpr std::size_t kMaxReplayBatchesPerCall = 10;

// The wait before retry `retry` (counted from 0) of a page request that failed with `error`: the service's
// retry-after clamped to 1..5 s for rate_limited, else 250 ms × 4^retry; none for an error not worth a retry.
std::optional<std::chrono::milliseconds> bootstrap_retry_wait(const SyncApiError& error, int retry);

// The bootstrap's PullSummary: pulled counts this call's downloaded changes until the download is complete
// and, once the replay ends, every spooled change; caught_up only when the spool was replayed, acknowledged
// and removed. The open's error (key_store, database); the page request's; invalid_response for a page that
// fails its checks; Database for the spool's failures; the apply's and the acknowledgement's errors.
EngineResult<PullSummary> bootstrap_pull_and_apply(const SyncContext& context, const RootKey& root_key,
                                                   std::uint32_t key_epoch);

}  // namespace orlix::sync::engine
