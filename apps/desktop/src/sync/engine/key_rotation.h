// The rotation record of a key rotation this device started (the device it revokes, the epoch it asked for,
// the commitment of the new key at that epoch) and the key steps every rotation path uses. The record lives in
// the sync state, the new key in the staged keyring item until it is adopted as the root key; every step
// writes its progress before the service hears of it, so the next session can finish or undo it.
//   auto key = engine::resolve_session_root_key(db, credentials, scope, status, engine::StagedKeyUse::Adopt);
//   engine::discard_staged_rotation(db, credentials, scope, engine::Acknowledgement::Reset);
// Keyring failures are KeyStore, state failures Database. Keys handed back belong to the caller; keys read and
// not handed back are wiped. Block on the keyring and the database: call them from the blocking pool, under
// the account's sync lock and the operation mutex.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/sync/realm_records.h"
#include "orlix/sync/root_key.h"
#include "sync/engine/sync_state.h"

namespace orlix::platform {
class CredentialStore;
}

namespace orlix::sync::engine {

inline constexpr std::size_t kKeyCommitmentChars = 64;
// A new realm starts at epoch 1, so a rotation's epoch is at least 2.
inline constexpr std::uint32_t kFirstRotationEpoch = 2;

struct RotationRecord {
  std::string target;                          // empty: no rotation
  std::optional<std::uint32_t> request_epoch;  // absent when the stored text does not read as an epoch
  std::string key_commitment;

  bool present() const { return !target.empty(); }
  // A target, a readable epoch and a commitment of exactly 64 characters.
  bool complete() const {
    return present() && request_epoch.has_value() && key_commitment.size() == kKeyCommitmentChars;
  }
  // Complete, at an epoch a rotation can have: the record names the commitment of a rotation key.
  bool names_rotation_key() const { return complete() && *request_epoch >= kFirstRotationEpoch; }
};

// What a discard writes to `recovery_code_ack_pending`: "false", or the stored value ("false" when absent).
enum class Acknowledgement { Reset, Keep };

// The target; the epoch and the commitment only when a target is set.
EngineResult<RotationRecord> read_rotation_record(db::ConnectionPool& db, std::string_view account_scope);

// Removes the staged key, then in one transaction empties `rotation_target`, `rotation_prepared_epoch`,
// `rotation_request_epoch` and `rotation_key_commitment` and writes the acknowledgement. A failed removal
// leaves the record as it was.
EngineResult<void> discard_staged_rotation(db::ConnectionPool& db, platform::CredentialStore* credentials,
                                           std::string_view account_scope, Acknowledgement acknowledgement);

// The staged key when a complete record at an epoch of at least 2 names its commitment; none otherwise.
EngineResult<std::optional<RootKey>> load_staged_rotation_key(db::ConnectionPool& db,
                                                              platform::CredentialStore* credentials,
                                                              std::string_view account_scope);

// The key of the recorded rotation: the staged key as above, else the root key when its commitment at the
// recorded epoch is the recorded one (the staged key was already adopted); none otherwise.
EngineResult<std::optional<RootKey>> pending_rotation_key(db::ConnectionPool& db,
                                                          platform::CredentialStore* credentials,
                                                          std::string_view account_scope);

// What resolve_session_root_key does with the staged key of a rotation this device owns. Only the session
// adopts it, once its pull under the old key has run; enabling sync registers with it and leaves it staged,
// for adopting it there would leave the old key's last changes unread.
enum class StagedKeyUse { Adopt, LeaveStaged };

// The root key a sync cycle uses. Without a rotation owned by this device, the root key (maybe none). With one:
// none unless the recorded epoch is the status' epoch; then the staged key (promoted to root key with
// StagedKeyUse::Adopt, a copy of it otherwise), or else the root key when its commitment at that epoch is the
// recorded one.
EngineResult<std::optional<RootKey>> resolve_session_root_key(db::ConnectionPool& db,
                                                              platform::CredentialStore* credentials,
                                                              std::string_view account_scope,
                                                              const SyncStatusResponse& status, StagedKeyUse use);

// Whether `key`'s commitment at `key_epoch` is `commitment`; KeyStore when it cannot be computed.
EngineResult<bool> key_has_commitment(const RootKey& key, std::uint32_t key_epoch, std::string_view commitment);

}  // namespace orlix::sync::engine
