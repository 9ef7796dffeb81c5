/*
 * Decides which key belongs to a rotation by comparing commitments, never by where the key is
 * stored. The record in the sync state names an epoch and a commitment; a key from the staged slot
 * or the root slot counts only if its own commitment at that epoch is equal. The staged slot is
 * tried first and the root slot second, because adoption moves the key from one to the other. An
 * absent or unmatched key is an empty optional, while errors are kept for keyring and database
 * failures.
 */
#include "sync/engine/key_rotation.h"

#include <array>

#include "sync/engine/root_keys.h"

namespace orlix::sync::engine {
namespace {

// The root key when its commitment at `key_epoch` is `commitment`, else none (the key wiped).
EngineResult<std::optional<RootKey>> root_key_if_committed(platform::CredentialStore* credentials,
                                                           std::string_view account_scope, std::uint32_t key_epoch,
                                                           std::string_view commitment) {
  auto current = load_root_key(credentials, account_scope);
  // Passes on both a keyring failure and an empty slot unchanged, so callers can still tell them
  // apart.
  if (!current || !*current) return current;
  auto matches = key_has_commitment(**current, key_epoch, commitment);
  if (!matches) return matches.error();
  if (!*matches) return std::optional<RootKey>();
  return current;
}

}  // namespace

EngineResult<bool> key_has_commitment(const RootKey& key, std::uint32_t key_epoch, std::string_view commitment) {
  auto computed = key.commitment(key_epoch);
  if (!computed) return SyncEngineError(SyncEngineError::Kind::KeyStore);
  return *computed == commitment;
}

EngineResult<RotationRecord> read_rotation_record(db::ConnectionPool& db, std::string_view account_scope) {
  RotationRecord record;
  auto target = read_state(db, account_scope, state_key::kRotationTarget);
  if (!target) return target.error();
  // An empty target counts as no rotation because a discard blanks the entries instead of deleting
  // them. The other fields are then not read at all.
  if (!*target || (*target)->empty()) return record;
  record.target = std::move(**target);
  auto epoch = read_state(db, account_scope, state_key::kRotationRequestEpoch);
  if (!epoch) return epoch.error();
  // Text that does not parse leaves the epoch absent and is no error; names_rotation_key() is then
  // false, so no key is matched against this record.
  if (*epoch) record.request_epoch = parse_key_epoch(**epoch);
  auto commitment = read_state(db, account_scope, state_key::kRotationKeyCommitment);
  if (!commitment) return commitment.error();
  if (*commitment) record.key_commitment = std::move(**commitment);
  return record;
}

EngineResult<void> discard_staged_rotation(db::ConnectionPool& db, platform::CredentialStore* credentials,
                                           std::string_view account_scope, Acknowledgement acknowledgement) {
  std::string acknowledged = "false";
  // Read before anything is removed, so a failed read leaves both the staged key and the record
  // untouched.
  if (acknowledgement == Acknowledgement::Keep) {
    auto stored = read_state(db, account_scope, state_key::kRecoveryCodeAckPending);
    if (!stored) return stored.error();
    if (*stored) acknowledged = std::move(**stored);
  }
  // The keyring and the database share no transaction, so the order matters. If the write below
  // fails, the record still names a key whose staged copy is gone, and loading the staged key then
  // yields none.
  if (auto removed = remove_staged_root_key(credentials, account_scope); !removed) return removed.error();
  const std::array<db::SyncStateEntry, 5> cleared{{
      {std::string(state_key::kRotationTarget), ""},
      {std::string(state_key::kRotationPreparedEpoch), ""},
      {std::string(state_key::kRotationRequestEpoch), ""},
      {std::string(state_key::kRotationKeyCommitment), ""},
      {std::string(state_key::kRecoveryCodeAckPending), std::move(acknowledged)},
  }};
  return write_states(db, account_scope, cleared);
}

EngineResult<std::optional<RootKey>> load_staged_rotation_key(db::ConnectionPool& db,
                                                              platform::CredentialStore* credentials,
                                                              std::string_view account_scope) {
  auto record = read_rotation_record(db, account_scope);
  if (!record) return record.error();
  // This check also makes the dereference of request_epoch below valid, since it holds only when
  // the epoch is present.
  if (!record->names_rotation_key()) return std::optional<RootKey>();
  auto staged = read_staged_root_key(credentials, account_scope);
  if (!staged || !*staged) return staged;
  auto matches = key_has_commitment(**staged, *record->request_epoch, record->key_commitment);
  if (!matches) return matches.error();
  if (!*matches) return std::optional<RootKey>();
  return staged;
}

EngineResult<std::optional<RootKey>> pending_rotation_key(db::ConnectionPool& db,
                                                          platform::CredentialStore* credentials,
                                                          std::string_view account_scope) {
  auto staged = load_staged_rotation_key(db, credentials, account_scope);
  // An error or a found key ends the search; only a clean "none" goes on to the root key.
  if (!staged || *staged) return staged;
  // The record is read again because an empty result does not say whether no rotation is recorded
  // or the staged key is missing or different.
  auto record = read_rotation_record(db, account_scope);
  if (!record) return record.error();
  if (!record->names_rotation_key()) return std::optional<RootKey>();
  return root_key_if_committed(credentials, account_scope, *record->request_epoch, record->key_commitment);
}

EngineResult<std::optional<RootKey>> resolve_session_root_key(db::ConnectionPool& db,
                                                              platform::CredentialStore* credentials,
                                                              std::string_view account_scope,
                                                              const SyncStatusResponse& status, StagedKeyUse use) {
  if (!status.rotation_owned_by_device) return load_root_key(credentials, account_scope);
  auto epoch_text = read_state(db, account_scope, state_key::kRotationRequestEpoch);
  if (!epoch_text) return epoch_text.error();
  // There is no fallback to the root key here: with epoch 5 recorded and 6 in the status, the
  // result is none even if a root key is stored. An unreadable epoch ends the same way.
  if (!*epoch_text || parse_key_epoch(**epoch_text) != status.key_epoch) return std::optional<RootKey>();
  auto staged = load_staged_rotation_key(db, credentials, account_scope);
  if (!staged) return staged.error();
  // Returns before the promotion, so the keyring keeps both the old root key and the staged one.
  if (*staged && use == StagedKeyUse::LeaveStaged) return staged;
  if (*staged) {
    auto promoted = promote_staged_root_key(credentials, account_scope, std::move(**staged));
    if (!promoted) return promoted.error();
    return std::optional<RootKey>(std::move(*promoted));
  }
  // Reached when no staged key matched, for example after an earlier session promoted it. The
  // status' epoch can stand in for the recorded one because both were found equal above.
  auto commitment = read_state(db, account_scope, state_key::kRotationKeyCommitment);
  if (!commitment) return commitment.error();
  return root_key_if_committed(credentials, account_scope, status.key_epoch, commitment->value_or(""));
}

}  // namespace orlix::sync::engine
