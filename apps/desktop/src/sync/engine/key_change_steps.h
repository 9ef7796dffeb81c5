// What the commands that change this device's key or standing (switching sync on and off, the recovery code,
// recovering a revoked device, revoking another one) share: the re-check of the sign-in session between their
// steps, the status calls with their refusals, the key epoch a registration names, and a text that holds a
// recovery code only as long as it must.
//   auto check = engine::session_check(state, account.owner_key, account.session_generation);
//   if (auto current = check(); !current) return current.error();                 // account_changed
//   auto epoch = engine::registration_key_epoch(status);                           // 1 without a realm
// The status calls block on the network: call them from the blocking pool.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "orlix/db/connection.h"
#include "orlix/sync/realm_records.h"
#include "orlix/sync/secret_bytes.h"
#include "orlix/sync/sync_status_records.h"
#include "sync/engine/sync_context.h"

namespace orlix::app {
class AppState;
}

namespace orlix::sync::engine {

// Passes while the operation's account is still the signed-in one under the same session generation;
// AccountChanged otherwise.
using SessionCheck = std::function<EngineResult<void>()>;

// The check against the state's session store. `state` must outlive the check.
SessionCheck session_check(const app::AppState& state, std::string owner_key, std::uint64_t session_generation);

// Steps that belong to the sync run, handed in by the caller: the inner run (status, session, cycle) under the
// lock the caller holds, and the removal of the account's local encrypted audio transfers.
using InnerSyncRun = std::function<EngineResult<SyncSummary>(SyncContext& context)>;
using PurgeAssetTransfers = std::function<EngineResult<void>(const SyncContext& context)>;

// What becomes of the remote assets a purge detaches: forgotten (another device owns the new key and
// replaces them), or kept to be deleted from the service once a document the service holds refers to each
// recording's new asset (replaced_assets.h).
enum class ReplacedAssets { Forget, DeleteOnceReplaced };

// The purge of the account's local encrypted audio transfers (containers, transfer rows, recordings' remote
// asset links), its failure as the engine's audio error. The notes it alters take the change as this device's
// own, not the user's edit (domain/own_asset_changes.h), in one transaction with the purge's rows (a part of
// the caller's transaction on `conn`).
EngineResult<void> forget_remote_assets(db::Connection& conn, const SyncContext& context, ReplacedAssets replaced);
// The same on a connection of the context's pool.
EngineResult<void> purge_account_asset_transfers(const SyncContext& context);

SyncEngineError remote_error(SyncApiError::Kind kind);

// The status as this device asks for it (signed, with its id), and as anyone may (unsigned); the service's
// failures as Remote.
EngineResult<SyncStatusResponse> fetch_signed_status(const SyncContext& context);
EngineResult<SyncStatusResponse> fetch_unsigned_status(const SyncContext& context);

// The realm's epoch, or 1 when the service holds no realm yet; Remote InvalidResponse for a realm at epoch 0.
EngineResult<std::uint32_t> registration_key_epoch(const SyncStatusResponse& status);

// A recovery code's text, wiped (its whole allocation) when it goes unless released into the reply.
class RecoveryCodeText {
 public:
  explicit RecoveryCodeText(std::string text) : text_(std::move(text)) {}
  RecoveryCodeText(RecoveryCodeText&& other) noexcept : text_(std::exchange(other.text_, {})) {}
  RecoveryCodeText& operator=(RecoveryCodeText&&) = delete;
  ~RecoveryCodeText() { wipe_string(text_); }
  const std::string& text() const { return text_; }
  // Hands the text over; the holder is empty afterwards.
  std::string release() { return std::exchange(text_, {}); }

 private:
  std::string text_;
};

}  // namespace orlix::sync::engine
