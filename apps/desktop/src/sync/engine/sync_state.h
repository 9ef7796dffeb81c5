// The sync engine's per-account state: text entries of `sync_local_state` under the keys below, and the six
// local flags read from them with their consistency rule. Booleans are set only by the exact text "true";
// numbers are decimal text. Every database failure, including a flag text that does not read, is the engine's
// Database error.
//   auto flags = engine::load_sync_flags(db, scope);  if (!flags) return flags.error();
//   if (auto usable = engine::check_sync_flags(*flags); !usable) return usable.error();
// Each call takes a connection of the pool for its own statements and blocks on the database: call them from
// the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orlix/core/expected.h"
#include "orlix/db/repository/sync_local.h"
#include "orlix/sync/sync_engine_error.h"

namespace orlix::db {
class ConnectionPool;
}

namespace orlix::sync::engine {

template <class T>
using EngineResult = Expected<T, SyncEngineError>;

namespace state_key {
inline constexpr std::string_view kEnabled = "enabled";
inline constexpr std::string_view kKeyConfigured = "key_configured";
inline constexpr std::string_view kRecoveryPhase = "recovery_phase";
inline constexpr std::string_view kDeviceRecoveryPending = "device_recovery_pending";
inline constexpr std::string_view kDeviceAuthRotated = "device_auth_rotated";
inline constexpr std::string_view kRecoveryCodeAckPending = "recovery_code_ack_pending";
inline constexpr std::string_view kDeviceId = "device_id";
inline constexpr std::string_view kRotationTarget = "rotation_target";
inline constexpr std::string_view kRotationRequestEpoch = "rotation_request_epoch";
inline constexpr std::string_view kRotationKeyCommitment = "rotation_key_commitment";
inline constexpr std::string_view kRotationPreparedEpoch = "rotation_prepared_epoch";
inline constexpr std::string_view kPullCursor = "pull_cursor";
inline constexpr std::string_view kBootstrapAttempts = "bootstrap_attempts";
inline constexpr std::string_view kBootstrapRetryAt = "bootstrap_retry_at";
inline constexpr std::string_view kCloudErasurePending = "cloud_erasure_pending";
inline constexpr std::string_view kAudioEnabled = "audio_enabled";
inline constexpr std::string_view kBootstrapSpoolManifest = "bootstrap_spool_manifest_v1";
inline constexpr std::string_view kFitnessDerivationsDirty = "fitness_derivations_dirty_v1";
inline constexpr std::string_view kDomainScanInitialized = "domain_scan_initialized_v1";
}  // namespace state_key

enum class RecoveryPhase { None, Registering, Bootstrap };

struct SyncStateFlags {
  RecoveryPhase recovery_phase = RecoveryPhase::None;
  bool device_recovery_pending = false;
  bool device_auth_rotated = false;
  bool acknowledgement_pending = false;
  bool enabled = false;
  bool key_configured = false;
  friend bool operator==(const SyncStateFlags&, const SyncStateFlags&) = default;
};

SyncEngineError database_error();
SyncEngineError key_store_error();

// The entry, or none when it is missing.
EngineResult<std::optional<std::string>> read_state(db::ConnectionPool& db, std::string_view account_scope,
                                                    std::string_view key);
EngineResult<void> write_state(db::ConnectionPool& db, std::string_view account_scope, std::string_view key,
                               std::string_view value);
// All entries in one transaction, in list order; all or nothing.
EngineResult<void> write_states(db::ConnectionPool& db, std::string_view account_scope,
                                std::span<const db::SyncStateEntry> entries);

// In one transaction: re-arms every outbox row of the account (due now, nothing prepared, no attempts or
// error) and writes the entries in list order; all or nothing.
EngineResult<void> reset_outbox_with_states(db::ConnectionPool& db, std::string_view account_scope,
                                            std::span<const db::SyncStateEntry> entries);

// True only when the entry is exactly "true".
EngineResult<bool> state_flag(db::ConnectionPool& db, std::string_view account_scope, std::string_view key);
EngineResult<bool> sync_enabled(db::ConnectionPool& db, std::string_view account_scope);

// The six flags, read in the order recovery phase, device recovery pending, device auth rotated,
// acknowledgement pending, enabled, key configured; a recovery phase other than missing, "", "registering"
// or "bootstrap" fails the read.
EngineResult<SyncStateFlags> load_sync_flags(db::ConnectionPool& db, std::string_view account_scope);
// Database when the flags are unusable: device auth rotated without device recovery pending, the phase
// registering while enabled, or the phase bootstrap without key configured.
EngineResult<void> check_sync_flags(const SyncStateFlags& flags);

// The stored `device_id` when it reads as a UUID; otherwise a new version 7 UUID, stored and returned.
EngineResult<std::string> ensure_device_id(db::ConnectionPool& db, std::string_view account_scope);

// A stored key epoch: an optional "+" then decimal digits, at most 4294967295; anything else is none.
std::optional<std::uint32_t> parse_key_epoch(std::string_view text);
// A stored signed 64-bit number (a cursor, a Unix time): an optional "+" or "-" then decimal digits; anything
// else, an overflow included, is none.
std::optional<std::int64_t> parse_state_int64(std::string_view text);

}  // namespace orlix::sync::engine
