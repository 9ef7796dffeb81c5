// The open sync conflicts of an account as the user sees and settles them: the list (without documents), one
// conflict with the current local document, its snapshot digest and the remote document, and the two ways to
// resolve it. Keeping the local version queues it again above the remote revision in one transaction; taking
// the remote version applies the stored remote document only while the local entity is still what the user
// saw (its composed digest equals the snapshot digest they were shown).
//   auto view = engine::load_sync_conflict(conn, scope, user_id, id);   if (!view) ...conflict_failure_code()
//   auto done = engine::take_remote_version(conn, scope, user_id, id, view->local_snapshot_sha256, std::nullopt);
// A conflict whose local entity was deleted here composes to a deletion with no document: it is shown with a
// null local document and the digest of the empty plaintext, which taking the remote version accepts. So is
// a received object that never reached a local row (the store refused it); keeping the local version of it is
// InvalidConflict, as there is none.
// Runs on the caller's connection (not inside a transaction) and blocks on the database: call it from the
// blocking pool; a resolution under the sync operation mutex, so that no sync run interleaves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/clock.h"
#include "orlix/core/expected.h"
#include "orlix/db/connection.h"
#include "orlix/json/record.h"
#include "orlix/sync/sync_status_records.h"

namespace orlix::app {
class AppState;
}

namespace orlix::sync::engine {

enum class ConflictStrategy { KeepLocal, UseRemote };

enum class ConflictFailure {
  Database,          // no database, or the list or the first read of one conflict failed
  InvalidConflict,   // no such open conflict, an unreadable header or document, a missing link, a failed write
  ConflictChanged,   // the local entity is no longer what the snapshot digest describes
  AccountChanged,    // the session is not the one the caller saw, or moved while waiting for the mutex
  NotAuthenticated,  // nobody is signed in
};

// "database", "invalid_conflict", "conflict_changed", "account_changed" or "not_authenticated".
std::string_view conflict_failure_code(ConflictFailure failure);

template <class T>
using ConflictResult = Expected<T, ConflictFailure>;

// The 100 newest open conflicts of the scope, newest first, documents not loaded. One stored header that does
// not read fails the whole list with InvalidConflict.
ConflictResult<std::vector<SyncConflictResponse>> list_open_sync_conflicts(db::Connection& conn,
                                                                           std::string_view account_scope);

// The open conflict with its documents: the current local document composed from the linked entity and its
// digest, and the remote document (null for a remote deletion, whose stored text must be blank).
ConflictResult<SyncConflictResponse> load_sync_conflict(db::Connection& conn, std::string_view account_scope,
                                                        std::int64_t user_id, std::int64_t conflict_id,
                                                        const time::Clock& clock = time::system_clock());

// The local version wins: the link moves past the remote revision and records that its document builds on the
// remote one (whose digest becomes the link's synced one, so the same document sealed again, as a key rotation
// does, is no second conflict), the object is queued again and the conflict becomes "resolved_local", in one
// transaction; InvalidConflict, with nothing written, otherwise. Which audio the service holds is no part of
// the choice: a recording of the kept note that refers to no remote asset takes the one the remote note lists
// (domain::adopt_remote_assets), so that the kept version does not send its author to upload the audio again.
ConflictResult<void> keep_local_version(db::Connection& conn, std::string_view account_scope,
                                        std::int64_t conflict_id, const time::Clock& clock = time::system_clock());

// The remote version wins: ConflictChanged, before anything is read, unless `expected_local_snapshot` is 64
// bytes; then the stored remote document is checked against its header and decoded, the local entity composed
// and compared with the snapshot (ConflictChanged when it differs), and, in one transaction of the resolution's
// own, the document applied with the conflict closed as "resolved_remote" (ConflictChanged when the entity
// changed in between). A workout's personal records are rebuilt in that transaction. `rotation_epoch` is the
// epoch of the key rotation this device owns, none without one: a version sealed below it is queued again on
// top of itself in the same transaction, so that the rotation ends with the object under the new key.
ConflictResult<void> take_remote_version(db::Connection& conn, std::string_view account_scope, std::int64_t user_id,
                                         std::int64_t conflict_id,
                                         const std::optional<std::string>& expected_local_snapshot,
                                         std::optional<std::uint32_t> rotation_epoch,
                                         const time::Clock& clock = time::system_clock());

struct ConflictResolutionRequest {
  std::int64_t conflict_id = 0;
  ConflictStrategy strategy = ConflictStrategy::KeepLocal;
  std::optional<std::string> expected_local_snapshot;  // used by UseRemote only
};

// One resolution of an account's conflict: waits for the state's sync operation mutex (a sync run or another
// resolution holding it), checks that the session generation is still `expected_generation`
// (AccountChanged), then runs the strategy; the mutex is released when it returns. Takes no lock file: a sync
// of another process meanwhile is caught by the apply's re-check (ConflictChanged) or the keep-local
// transaction.
ConflictResult<void> resolve_conflict(const app::AppState& state, std::string_view account_scope,
                                      std::int64_t user_id, std::uint64_t expected_generation,
                                      const ConflictResolutionRequest& request);

}  // namespace orlix::sync::engine

namespace orlix::json {

template <>
struct Enum<sync::engine::ConflictStrategy> {
  static constexpr std::string_view names[] = {"keep_local", "use_remote"};
};

}  // namespace orlix::json
