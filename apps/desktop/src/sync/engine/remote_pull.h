// The pull: pages of other devices' changes from the stored cursor, each checked before any of it is applied,
// then applied in dependency order; fitness derivations are rebuilt once after the last page, and the reached
// cursor is acknowledged to the service once per call. A device that never pulled (cursor 0) bootstraps instead.
//   auto pulled = engine::pull_remote_changes(context, root_key, cursor, key_epoch);   // at most 10 pages
//   if (pulled && !pulled->caught_up) ...more changes wait
// A page commits as one transaction together with the stored cursor after it ("pull_cursor"), so a process
// killed at any point leaves the page applied with the cursor past it, or neither; a page the service is not
// told of yet comes again and its revisions, already held, are skipped. A page that breaks a check, or one
// envelope that does not open or decode, is refused whole: nothing of it stays and the cursor stays before it.
// The one exception is an envelope sealed under a key epoch before the run's that the run's key does not open:
// a leftover no key of this device opens (see apply_envelope.h), set aside with a warning and counted.
// A record the local store refuses under a rule of its schema is kept as its object's open conflict and the
// rest of the page goes on; a failure of the store itself (full, I/O, locked) fails the page. Runs under the
// account's sync lock, on the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "orlix/sync/pull_response.h"
#include "orlix/sync/root_key.h"
#include "sync/domain/apply_envelope.h"
#include "sync/engine/sync_context.h"

namespace orlix::sync::engine {

// What a pull, or the bootstrap that stands in for it, brought.
struct PullSummary {
  std::uint64_t pulled = 0;        // changes received (saturating)
  std::uint64_t conflicts = 0;     // conflicts the pages recorded, the refused records' among them (saturating)
  std::uint64_t refused = 0;       // records the local store refused, each kept as an open conflict (saturating)
  std::uint64_t queued_again = 0;  // objects queued again on top of a received or set-aside revision (saturating)
  std::uint64_t set_aside = 0;     // changes sealed under an older key that the run's key does not open (saturating)
  bool fitness_changed = false;
  bool caught_up = false;  // the last page said there was no more
  friend bool operator==(const PullSummary&, const PullSummary&) = default;
};

inline constexpr std::uint16_t kPullPageLimit = 100;
inline constexpr std::size_t kMaxPullPagesPerCall = 10;
inline constexpr std::uint64_t kMaxPullPageCiphertextBytes = 25'165'824;

// The request of the page after `cursor`: protocol 1, this device, 100 changes.
PullRequest pull_page_request(const SyncContext& context, std::int64_t cursor);

// invalid_response unless the reply to a request after `after_cursor` is protocol 1 with at most 100 changes,
// an empty page announces no more, the ciphertext texts add up to at most 24 MiB, the cursors rise strictly
// from above `after_cursor`, and nextCursor is the last change's cursor (`after_cursor` for an empty page).
EngineResult<void> check_pulled_page(const PullResponse& page, std::int64_t after_cursor);

// With `cursor` 0, bootstrap_pull_and_apply's result. Otherwise up to 10 pages after `cursor` are checked and
// applied, each with its cursor stored, fitness derivations rebuilt when a page changed them (Database on
// failure), and the reached cursor acknowledged (even when nothing arrived). The request's error as it came;
// invalid_response for a page that fails its checks or does not apply (nothing of it applied); Database for
// local failures. Pages committed before a failure stay, with their cursor; the service is told next time.
EngineResult<PullSummary> pull_remote_changes(const SyncContext& context, const RootKey& root_key,
                                              std::int64_t cursor, std::uint32_t key_epoch);

// pull_remote_changes without the bootstrap: up to 10 pages after `cursor`, also when it is 0.
EngineResult<PullSummary> pull_pages_after(const SyncContext& context, const RootKey& root_key, std::int64_t cursor,
                                           std::uint32_t key_epoch);

// The stored "pull_cursor"; 0 when it is missing, does not read as a number or is negative. Database on failure.
EngineResult<std::int64_t> read_pull_cursor(const SyncContext& context);

// Applies one page opened with `root_key` at the run's `key_epoch` (an envelope of an older epoch that it
// does not open is set aside and counted) in one transaction, each record a savepoint of it, and with
// `reached_cursor` stores it as "pull_cursor" in the same transaction; fitness derivations are rebuilt after
// the commit only with `rebuild_now`. A database failure, or local state that changed under the apply, is
// Database; any other refusal of the page is invalid_response; either way nothing of the page stays.
// `conflicts` counts the refused records too.
EngineResult<domain::RemoteApplyOutcome> apply_pulled_page(const SyncContext& context, const RootKey& root_key,
                                                           std::uint32_t key_epoch,
                                                           std::span<const CursorEnvelope> page, bool rebuild_now,
                                                           std::optional<std::int64_t> reached_cursor = std::nullopt);

// Rebuilds the account's fitness derivations after pulled workouts; Database when that fails.
EngineResult<void> rebuild_pulled_fitness_derivations(const SyncContext& context);

// Stores `cursor` as the account's "pull_cursor" (Database on failure, and nothing is sent), then tells the
// service. invalid_response without a signing identity, or for a reply that does not read, is not protocol 1,
// or acknowledges less than `cursor`; the request's error otherwise. The stored cursor stays either way.
EngineResult<void> ack_cursor(const SyncContext& context, std::int64_t cursor);

}  // namespace orlix::sync::engine
