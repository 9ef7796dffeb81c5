/*
 * Shows a recovery code, records that the user saved it, and imports a code to give this device
 * the account's key. Showing and acknowledging choose the key the same way: the staged one while a
 * rotation is recorded, otherwise the stored root key. An import asks the service where the device
 * stands, stores the parsed key, registers with it, and then either switches sync on or restarts
 * the device as a new member. The caller's session check runs after slow steps, so that a result
 * is not handed to a session that has since changed.
 */
#include "sync/engine/recovery_code_steps.h"

#include <optional>
#include <vector>

#include "orlix/db/connection_pool.h"
#include "orlix/sync/recovery_code.h"
#include "sync/engine/device_registration.h"
#include "sync/engine/key_rotation.h"
#include "sync/engine/recovery_registration_error.h"
#include "sync/engine/root_keys.h"

namespace orlix::sync::engine {
namespace {

using Kind = SyncEngineError::Kind;

// The key whose code is pending: the recorded rotation's when there is one, else the root key.
EngineResult<std::optional<RootKey>> key_of_pending_code(db::ConnectionPool& db,
                                                         platform::CredentialStore* credentials,
                                                         std::string_view account_scope, bool rotation_recorded) {
  // Either source may hold no key; both callers report that as RecoveryRequired.
  if (rotation_recorded) return pending_rotation_key(db, credentials, account_scope);
  return load_root_key(credentials, account_scope);
}

EngineResult<bool> rotation_recorded(db::ConnectionPool& db, std::string_view account_scope) {
  auto target = read_state(db, account_scope, state_key::kRotationTarget);
  if (!target) return target.error();
  // A stored but empty target counts as no rotation, the same as a missing entry.
  return *target && !(*target)->empty();
}

// The signed status, with whether the device must register afresh: the service does not know it or wants it
// recovered (asked again unsigned), or it was left registering.
struct ImportStanding {
  SyncStatusResponse status;
  bool must_register = false;
};

EngineResult<ImportStanding> standing_for_import(const SyncContext& context, bool registering_locally) {
  auto status = fetch_signed_status(context);
  // A signed answer is not enough to skip registration: a local phase of "registering" means an
  // earlier import stopped partway, so the device registers again even if the service already
  // knows it.
  if (status) return ImportStanding{*status, status->device_requires_recovery || registering_locally};
  // These two refusals are expected from a device that has yet to join, so they lead to the
  // unsigned request. Other errors, such as a lost connection, say nothing about the device's
  // standing and end the import.
  if (!status.error().is_remote(SyncApiError::Kind::DeviceNotRegistered) &&
      !status.error().is_remote(SyncApiError::Kind::RecoveryRequired)) {
    return status.error();
  }
  auto unsigned_status = fetch_unsigned_status(context);
  if (!unsigned_status) return unsigned_status.error();
  return ImportStanding{*unsigned_status, true};
}

EngineResult<void> refuse_import(const SyncStatusResponse& status) {
  if (!status.available) return remote_error(SyncApiError::Kind::TemporarilyUnavailable);
  if (status.device_revoked) return remote_error(SyncApiError::Kind::DeviceRevoked);
  // A rotation started by this device does not block the import; one owned by another device does.
  if (status.rotation_pending && !status.rotation_owned_by_device) return SyncEngineError(Kind::RotationNotReady);
  return {};
}

// After a refused registration the keyring goes back to what it held before the import; best effort.
void restore_previous_key(const SyncContext& context, std::optional<RootKey> previous) {
  // With no earlier key, the imported one is deleted, so a refused code does not stay behind as
  // the configured key. Results are ignored because the caller reports the registration error.
  if (previous) {
    (void)store_root_key(context.credentials, context.account_scope, std::move(*previous));
  } else {
    (void)delete_root_keys(context.credentials, context.account_scope);
  }
}

// A device that joined afresh downloads the account from the start and sends every local change again.
EngineResult<void> restart_as_new_member(const SyncContext& context, const PurgeAssetTransfers& purge) {
  // The phase leaves "registering" only with the entries written last. If discarding the rotation
  // or purging transfers fails, the next import still sees the unfinished phase and goes through
  // registration and this restart again.
  if (auto discarded = discard_staged_rotation(*context.db, context.credentials, context.account_scope,
                                               Acknowledgement::Reset);
      !discarded) {
    return discarded.error();
  }
  if (auto purged = purge(context); !purged) return purged.error();
  const std::vector<db::SyncStateEntry> entries{
      {std::string(state_key::kKeyConfigured), "true"},     {std::string(state_key::kRecoveryPhase), "bootstrap"},
      {std::string(state_key::kBootstrapAttempts), "0"},    {std::string(state_key::kBootstrapRetryAt), "0"},
      {std::string(state_key::kEnabled), "true"},           {std::string(state_key::kPullCursor), "0"},
      {std::string(state_key::kRecoveryCodeAckPending), "false"}};
  return reset_outbox_with_states(*context.db, context.account_scope, entries);
}

}  // namespace

EngineResult<RootKey> parse_recovery_code(std::string_view text) {
  auto key = RecoveryCode::parse(text);
  if (!key) return SyncEngineError(Kind::RecoveryCodeMismatch);
  return std::move(*key);
}

EngineResult<std::string> recovery_code_to_reveal(db::ConnectionPool& db, platform::CredentialStore* credentials,
                                                  std::string_view account_scope, const SessionCheck& check) {
  auto pending = state_flag(db, account_scope, state_key::kRecoveryCodeAckPending);
  if (!pending) return pending.error();
  auto rotating = rotation_recorded(db, account_scope);
  if (!rotating) return rotating.error();
  // The rotation's new code is shown only until it is saved; the old key's code no longer opens new data.
  if (*rotating && !*pending) return SyncEngineError(Kind::RotationNotReady);
  auto key = key_of_pending_code(db, credentials, account_scope, *rotating);
  if (!key) return key.error();
  if (!*key) return SyncEngineError(Kind::RecoveryRequired);
  // Checked last, after the database and key reads, so that a session that changed meanwhile gets
  // an error instead of the code.
  if (auto current = check(); !current) return current.error();
  return (*key)->recovery_code();
}

EngineResult<void> acknowledge_recovery_code_saved(db::ConnectionPool& db, platform::CredentialStore* credentials,
                                                   std::string_view account_scope, const SessionCheck& check) {
  auto pending = state_flag(db, account_scope, state_key::kRecoveryCodeAckPending);
  if (!pending) return pending.error();
  // Also refuses a second acknowledgement, since the first one cleared the flag.
  if (!*pending) return SyncEngineError(Kind::RotationNotReady);
  auto rotating = rotation_recorded(db, account_scope);
  if (!rotating) return rotating.error();
  // The key itself is not used; loading it proves that the code can still be derived. Otherwise
  // the flag would be cleared for a key this device no longer holds.
  auto key = key_of_pending_code(db, credentials, account_scope, *rotating);
  if (!key) return key.error();
  if (!*key) return SyncEngineError(Kind::RecoveryRequired);
  if (auto current = check(); !current) return current.error();
  return write_state(db, account_scope, state_key::kRecoveryCodeAckPending, "false");
}

EngineResult<void> import_recovery_code(SyncContext& context, std::string_view code, const SessionCheck& check,
                                        const PurgeAssetTransfers& purge) {
  auto flags = load_sync_flags(*context.db, context.account_scope);
  if (!flags) return flags.error();
  if (auto usable = check_sync_flags(*flags); !usable) return usable.error();

  // Asked before anything is written, so a refusal by the service or a changed session leaves
  // local state and keyring untouched.
  auto standing = standing_for_import(context, flags->recovery_phase == RecoveryPhase::Registering);
  if (!standing) return standing.error();
  if (auto current = check(); !current) return current.error();
  if (auto refused = refuse_import(standing->status); !refused) return refused.error();

  auto previous = load_root_key(context.credentials, context.account_scope);
  if (!previous) return previous.error();
  // A device in good standing keeps its key. Past this line, `previous` holds a key only when the
  // device must register.
  if (*previous && !standing->must_register) return SyncEngineError(Kind::KeyAlreadyConfigured);
  if (standing->must_register) {
    // Recorded before the keyring changes, with sync off, so an import cut short is recognised by
    // its phase next time and no sync is enabled in between.
    const std::vector<db::SyncStateEntry> joining{{std::string(state_key::kRecoveryPhase), "registering"},
                                                  {std::string(state_key::kEnabled), "false"}};
    if (auto written = write_states(*context.db, context.account_scope, joining); !written) return written.error();
  }

  auto parsed = parse_recovery_code(code);
  if (!parsed) return parsed.error();
  auto key = store_root_key(context.credentials, context.account_scope, std::move(*parsed));
  if (!key) return key.error();
  auto epoch = registration_key_epoch(standing->status);
  if (!epoch) return epoch.error();
  auto registered = register_device(context.client, *key, *epoch);
  if (!registered) {
    // The old key goes back before the error is returned, so the keyring does not keep a key the
    // service did not accept for this device.
    restore_previous_key(context, std::move(*previous));
    return map_recovery_registration_error(std::move(registered).error());
  }

  if (standing->must_register) {
    if (auto restarted = restart_as_new_member(context, purge); !restarted) return restarted.error();
  } else {
    // A device that need not register afresh keeps its cursor and outbox; only the two switches
    // change.
    const std::vector<db::SyncStateEntry> on{{std::string(state_key::kKeyConfigured), "true"},
                                             {std::string(state_key::kEnabled), "true"}};
    if (auto written = write_states(*context.db, context.account_scope, on); !written) return written.error();
  }
  // Registration and the written states stand even if this check fails; the error only tells the
  // caller that the session changed during the import.
  return check();
}

}  // namespace orlix::sync::engine
