/*
 * Ties each account operation to the session generation its caller saw and holds the account's
 * exclusions while the step that does the work runs. Operations that need the service go through
 * run_with_locked_context, which opens a sync context and gives the step a session check to repeat
 * midway. Disabling and acknowledging go through hold_session_account and need no sync context,
 * while revealing a code takes the account's lock directly. Enabling, importing and recovering
 * copy the account out of the open context, because their activation sync is queued only once the
 * locks are gone; a failed step queues nothing.
 */
#include "sync/engine/encryption_operations.h"

#include <utility>

#include "app/app_handle.h"
#include "orlix/core/uuid.h"
#include "sync/engine/account_sync_lock.h"
#include "sync/engine/activation_sync.h"
#include "sync/engine/device_revocation_rotation.h"
#include "sync/engine/fitness_update_event.h"
#include "sync/engine/locked_sync_context.h"
#include "sync/engine/recovery_code_steps.h"
#include "sync/engine/revoked_device_recovery.h"
#include "sync/engine/session_account.h"
#include "sync/engine/sync_operation_lock.h"
#include "sync/engine/sync_run.h"

namespace orlix::sync::engine {
namespace {

// The account with both of its exclusions held, for the steps that only read and write local state.
struct HeldAccount {
  SyncAccount account;
  // Declared after `account` and therefore destroyed before it, so the locks are released while
  // the account they belong to still exists.
  SyncOperationLock held;
};

EngineResult<HeldAccount> hold_session_account(const app::AppState& state, std::uint64_t expected_generation) {
  auto account = session_sync_account(state, expected_generation);
  if (!account) return account.error();
  // The lock is taken by owner key, so the account has to be resolved first; a session that fails
  // its check takes no lock.
  auto held = lock_sync_operation(state, account->owner_key);
  if (!held) return held.error();
  return HeldAccount{std::move(*account), std::move(*held)};
}

// Runs `step` on the account's sync context with both exclusions held; they are released when it returns, so
// an activation sync queued afterwards can take them. The session's own checks answer first (a stale
// generation before a sign-out); the locked context repeats them around the locks.
template <class Step>
auto run_with_locked_context(const app::AppState& state, std::uint64_t expected_generation, Step step)
    -> decltype(step(std::declval<SyncContext&>(), std::declval<const SessionCheck&>())) {
  // Only the error matters here: the account is dropped at the end of this statement and the
  // locked context finds its own. Errors are returned as the step's own result type, so a step has
  // to return an EngineResult.
  if (auto account = session_sync_account(state, expected_generation); !account) return account.error();
  auto locked = open_locked_sync_context(state, expected_generation);
  if (!locked) return locked.error();
  // The check carries the generation the caller saw, not the one current when it is asked, so a
  // later session cannot pass for the original. `locked` is destroyed on return, so the step's
  // result must not refer into the context.
  return step(locked->context, session_check(state, locked->context.account_scope, expected_generation));
}

// The context's `account_scope` becomes the account's `owner_key`; both are the same text under
// two names.
SyncAccount account_of(const SyncContext& context) {
  return SyncAccount{context.account_scope, context.db, context.session_generation, context.runtime};
}

// The first background sync of an account just switched on, imported or recovered.
void queue_first_sync(app::AppHandle& app, const SyncAccount& account) {
  // The lambda captures nothing and makes its own string from the key, so it does not depend on
  // variables of the function that queued it.
  queue_activation_sync(app, account, account.session_generation,
                        [](const app::AppState& state, std::string_view owner_key, std::uint64_t generation) {
                          return background_sync_step(state, std::string(owner_key), generation);
                        });
}

}  // namespace

EngineResult<std::optional<std::string>> enable_account_encrypted_sync(app::AppHandle& app,
                                                                       std::uint64_t expected_generation) {
  // Filled inside the step, since the context exists only there. If the context cannot be opened
  // it stays empty, and the error return below keeps it from being queued.
  SyncAccount activated;
  auto code = run_with_locked_context(*app.state, expected_generation,
                                      [&](SyncContext& context, const SessionCheck& check) {
                                        activated = account_of(context);
                                        return enable_encrypted_sync(context, check);
                                      });
  if (!code) return code.error();
  // Queued out here and not inside the step, where the exclusions the activation sync needs would
  // still be held by this call.
  queue_first_sync(app, activated);
  return code;
}

EngineResult<void> disable_account_encrypted_sync(const app::AppState& state, std::uint64_t expected_generation,
                                                  KeyRemoval removal) {
  auto held = hold_session_account(state, expected_generation);
  if (!held) return held.error();
  // disable_encrypted_sync takes no session check, so this is the last point where a changed
  // session can stop it. A call made for generation 7 that gets its locks when the session is at 8
  // ends here with nothing written.
  if (auto current = ensure_session_generation(state, expected_generation); !current) return current;
  return disable_encrypted_sync(*held->account.db, state.credentials(), held->account.owner_key, removal);
}

EngineResult<std::string> reveal_account_recovery_code(const app::AppState& state,
                                                       std::uint64_t expected_generation) {
  auto account = session_sync_account(state, expected_generation);
  if (!account) return account.error();
  // Has to stay a named variable: it holds the lock until the function returns, so the code is
  // read under it.
  auto lock = acquire_account_sync_lock(state, account->owner_key);
  if (!lock) return lock.error();
  return recovery_code_to_reveal(*account->db, state.credentials(), account->owner_key,
                                 session_check(state, account->owner_key, expected_generation));
}

EngineResult<void> acknowledge_account_recovery_code(const app::AppState& state, std::uint64_t expected_generation) {
  auto held = hold_session_account(state, expected_generation);
  if (!held) return held.error();
  // Unlike disabling, this step receives a session check and can test the generation itself, so no
  // extra test is made here.
  return acknowledge_recovery_code_saved(*held->account.db, state.credentials(), held->account.owner_key,
                                         session_check(state, held->account.owner_key, expected_generation));
}

EngineResult<void> import_account_recovery_code(app::AppHandle& app, std::uint64_t expected_generation,
                                                const RecoveryCodeText& typed) {
  SyncAccount activated;
  auto imported = run_with_locked_context(*app.state, expected_generation,
                                          [&](SyncContext& context, const SessionCheck& check) {
                                            activated = account_of(context);
                                            // The purge function is handed over, not called here,
                                            // so anything the import does with it happens while
                                            // the exclusions are held.
                                            return import_recovery_code(context, typed.text(), check,
                                                                        purge_account_asset_transfers);
                                          });
  if (!imported) return imported;
  queue_first_sync(app, activated);
  return {};
}

EngineResult<void> recover_revoked_account_device(app::AppHandle& app, std::uint64_t expected_generation,
                                                  const RecoveryCodeText& typed) {
  if (auto current = ensure_session_generation(*app.state, expected_generation); !current) return current;
  // Parsed before any lock is taken, so a mistyped code is answered without opening a context.
  auto key = parse_recovery_code(typed.text());
  if (!key) return key.error();
  SyncAccount activated;
  auto recovered = run_with_locked_context(*app.state, expected_generation,
                                           [&](SyncContext& context, const SessionCheck& check) {
                                             activated = account_of(context);
                                             // Moves the key out of the outer variable, so this
                                             // step can run only once; run_with_locked_context
                                             // calls it at most once.
                                             return recover_revoked_device(context, std::move(*key), check,
                                                                           purge_account_asset_transfers);
                                           });
  if (!recovered) return recovered;
  queue_first_sync(app, activated);
  return {};
}

EngineResult<RevokeDeviceReply> revoke_account_device(app::AppHandle& app, std::uint64_t expected_generation,
                                                      std::string_view device_id) {
  if (!uuid::is_uuid_text(device_id)) return SyncEngineError(SyncApiError(SyncApiError::Kind::InvalidResponse));
  auto reply = run_with_locked_context(*app.state, expected_generation,
                                       [&](SyncContext& context, const SessionCheck& check) {
                                         // The same function serves the run before staging and the
                                         // one after registration, both on the context that is
                                         // already open.
                                         return revoke_device_and_rotate_key(
                                             context, device_id, check,
                                             [](SyncContext& running) { return run_sync(running, /*audio=*/false); });
                                       });
  // A revocation can succeed with `sync` empty: when its second run fails, the reply holds an
  // error code instead and there is no summary to announce. The locks are already released at this
  // point.
  if (reply && reply->sync) announce_fitness_change(app.platform.events, *reply->sync);
  return reply;
}

}  // namespace orlix::sync::engine
