#include "sync/engine/bootstrap_pull.h"

#include <algorithm>

#include "orlix/core/log.h"
#include "orlix/db/connection_pool.h"
#include "sync/domain/apply_envelope.h"
#include "sync/engine/bootstrap_spool.h"
#include "sync/engine/engine_failures.h"
#include "sync/engine/saturating_count.h"
#include "sync/sync_endpoints.h"

namespace orlix::sync::engine {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kBootstrapPullLogTarget = "orlix::sync::engine";
constexpr std::string_view kRemoveCompleted = "Could not remove completed encrypted bootstrap spool";
constexpr std::string_view kRemoveInvalid = "Could not remove invalid encrypted bootstrap spool";

// The page after `cursor`, asked again after a failure for want of service, up to three times. The wait
// before a retry holds the cycle (and its account lock); a shutdown ends it at once with the failure.
Expected<PullResponse, SyncApiError> request_page(const SyncContext& context, std::int64_t cursor) {
  time::SteadyClock& clock = *context.steady_clock;
  for (int retry = 0;; ++retry) {
    auto page = api::pull_changes(context.client, pull_page_request(context, cursor));
    if (page || retry == kBootstrapPageRetries) return page;
    const auto wait = bootstrap_retry_wait(page.error(), retry);
    if (!wait || !clock.sleep_until(clock.now() + *wait, context.shutdown)) return page;
  }
}

// Every change of the page opens with the account's key and decodes, or is a leftover of an older key that the
// replay sets aside; a forged or damaged one refuses the page before any of it is spooled or counted.
EngineResult<void> check_page_opens(const PullResponse& page, const RootKey& root_key, std::uint32_t key_epoch) {
  for (const CursorEnvelope& change : page.changes) {
    if (!domain::check_envelope(change, root_key, key_epoch)) return invalid_response();
  }
  return {};
}

// Downloads up to 10 pages into the spool, each checked, made durable and committed before the next is asked
// for; returns the changes spooled.
EngineResult<std::uint64_t> download(const SyncContext& context, const RootKey& root_key, std::uint32_t key_epoch,
                                     BootstrapSpool& spool) {
  std::uint64_t pulled = 0;
  for (std::size_t pages = 1; !spool.manifest().complete; ++pages) {
    publish_runtime_status(context, SyncPhase::Pulling, std::nullopt);
    const std::int64_t cursor = spool.manifest().cursor;
    auto page = request_page(context, cursor);
    if (!page) return SyncEngineError(std::move(page).error());
    if (auto checked = check_pulled_page(*page, cursor); !checked) return checked.error();
    if (auto opens = check_page_opens(*page, root_key, key_epoch); !opens) return opens.error();
    for (const CursorEnvelope& change : page->changes) {
      if (auto appended = spool.append_change(change); !appended) return appended.error();
    }
    if (auto synced = spool.sync_dirty_buckets(); !synced) return synced.error();
    spool.manifest().cursor = page->next_cursor;
    spool.manifest().complete = !page->has_more;
    if (auto saved = spool.save_manifest(); !saved) return saved.error();
    pulled = saturating_add(pulled, page->changes.size());
    if (pages == kMaxPullPagesPerCall) break;
  }
  return pulled;
}

bool replay_finished(const BootstrapSpoolManifest& manifest) {
  return manifest.replay_offsets == manifest.bucket_lengths;
}

// Applies up to 10 batches, bucket by bucket in kind order, committing each; returns the conflicts recorded
// and the changes set aside as sealed under an older key.
EngineResult<PullSummary> replay(const SyncContext& context, const RootKey& root_key, std::uint32_t key_epoch,
                                 BootstrapSpool& spool) {
  publish_runtime_status(context, SyncPhase::Applying, std::nullopt);
  PullSummary counts;
  std::size_t batches = 0;
  for (std::size_t bucket = 0; bucket < kSpoolBuckets; ++bucket) {
    while (spool.manifest().replay_offsets[bucket] < spool.manifest().bucket_lengths[bucket]) {
      if (batches == kMaxReplayBatchesPerCall) return counts;
      auto batch = spool.read_batch(bucket);
      if (!batch) return batch.error();
      if (batch->changes.empty()) return database_error();
      auto outcome = apply_pulled_page(context, root_key, key_epoch, batch->changes, /*rebuild_now=*/false);
      if (!outcome) return outcome.error();
      ++batches;
      counts.conflicts = saturating_add(counts.conflicts, outcome->conflicts);
      counts.set_aside = saturating_add(counts.set_aside, outcome->set_aside);
      if (auto committed = spool.commit_replayed(bucket, batch->next_offset, outcome->fitness_changed); !committed) {
        return committed.error();
      }
    }
  }
  return counts;
}

// Throws the spool away after a failed replay, so that the next bootstrap starts over; returns `failure`.
SyncEngineError discard(BootstrapSpool&& spool, SyncEngineError failure) {
  if (auto removed = std::move(spool).remove(kRemoveInvalid); !removed) {
    log::warn(kBootstrapPullLogTarget, "Invalid encrypted bootstrap spool could not be discarded error_code={}",
              removed.error().code());
  }
  return failure;
}

}  // namespace

std::optional<std::chrono::milliseconds> bootstrap_retry_wait(const SyncApiError& error, int retry) {
  switch (error.kind()) {
    case SyncApiError::Kind::RateLimited: {
      const std::uint64_t seconds = std::clamp<std::uint64_t>(error.retry_after_seconds(), 1, 5);
      return std::chrono::milliseconds(std::chrono::seconds(seconds));
    }
    case SyncApiError::Kind::TemporarilyUnavailable:
    case SyncApiError::Kind::Network: return 250ms * (1 << (2 * std::clamp(retry, 0, 2)));
    default: return std::nullopt;
  }
}

EngineResult<PullSummary> bootstrap_pull_and_apply(const SyncContext& context, const RootKey& root_key,
                                                   std::uint32_t key_epoch) {
  auto spool = BootstrapSpool::open(context, root_key, key_epoch);
  if (!spool) return spool.error();
  auto pulled = download(context, root_key, key_epoch, *spool);
  if (!pulled) return pulled.error();
  if (!spool->manifest().complete) return PullSummary{.pulled = *pulled};

  auto replayed = replay(context, root_key, key_epoch, *spool);
  if (!replayed) return discard(std::move(*spool), replayed.error());
  if (!replay_finished(spool->manifest())) {
    return PullSummary{.pulled = *pulled, .conflicts = replayed->conflicts, .set_aside = replayed->set_aside};
  }

  const BootstrapSpoolManifest manifest = spool->manifest();
  if (manifest.replay_fitness_changed) {
    if (auto rebuilt = rebuild_pulled_fitness_derivations(context); !rebuilt) return discard(std::move(*spool), rebuilt.error());
  }
  // A failed acknowledgement keeps the replayed spool: the next call only rebuilds, acknowledges and removes.
  if (auto acknowledged = ack_cursor(context, manifest.cursor); !acknowledged) return acknowledged.error();
  if (auto removed = std::move(*spool).remove(kRemoveCompleted); !removed) return removed.error();
  return PullSummary{.pulled = manifest.change_count, .conflicts = replayed->conflicts,
                     .set_aside = replayed->set_aside, .fitness_changed = manifest.replay_fitness_changed,
                     .caught_up = true};
}

}  // namespace orlix::sync::engine
