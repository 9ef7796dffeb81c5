/*
 * Reads and writes the text entries that hold an account's local sync state, and turns them into
 * flags, numbers and a device id. The typed readers build on read_state, which takes a connection
 * for each call, so successive reads are not one snapshot. Pool and repository failures alike
 * become the Database error, while a missing entry is a normal result.
 */
#include "sync/engine/sync_state.h"

#include <charconv>

#include "orlix/core/uuid.h"
#include "orlix/db/connection_pool.h"

namespace orlix::sync::engine {

SyncEngineError database_error() { return SyncEngineError(SyncEngineError::Kind::Database); }
SyncEngineError key_store_error() { return SyncEngineError(SyncEngineError::Kind::KeyStore); }

EngineResult<std::optional<std::string>> read_state(db::ConnectionPool& db, std::string_view account_scope,
                                                    std::string_view key) {
  auto conn = db.acquire();
  if (!conn) return database_error();
  auto value = db::LocalSyncRepository().get_state(**conn, account_scope, key);
  if (!value) return database_error();
  return std::move(*value);
}

EngineResult<void> write_state(db::ConnectionPool& db, std::string_view account_scope, std::string_view key,
                               std::string_view value) {
  auto conn = db.acquire();
  if (!conn || !db::LocalSyncRepository().set_state(**conn, account_scope, key, value)) return database_error();
  return {};
}

EngineResult<void> write_states(db::ConnectionPool& db, std::string_view account_scope,
                                std::span<const db::SyncStateEntry> entries) {
  auto conn = db.acquire();
  if (!conn || !db::LocalSyncRepository().set_states(**conn, account_scope, entries)) return database_error();
  return {};
}

EngineResult<void> reset_outbox_with_states(db::ConnectionPool& db, std::string_view account_scope,
                                            std::span<const db::SyncStateEntry> entries) {
  auto conn = db.acquire();
  if (!conn || !db::LocalSyncRepository().reset_outbox_with_state(**conn, account_scope, entries)) {
    return database_error();
  }
  return {};
}

EngineResult<bool> state_flag(db::ConnectionPool& db, std::string_view account_scope, std::string_view key) {
  auto value = read_state(db, account_scope, key);
  if (!value) return value.error();
  // Only the exact text "true" counts; a missing entry, an empty value or "TRUE" reads as false.
  return *value == "true";
}

EngineResult<bool> sync_enabled(db::ConnectionPool& db, std::string_view account_scope) {
  return state_flag(db, account_scope, state_key::kEnabled);
}

// Reads six entries one after another, and the first failure ends the load. Contradictions between
// flags are not looked for here: a caller that depends on a consistent set passes the result to
// check_sync_flags, as the overview does.
EngineResult<SyncStateFlags> load_sync_flags(db::ConnectionPool& db, std::string_view account_scope) {
  SyncStateFlags flags;
  auto phase = read_state(db, account_scope, state_key::kRecoveryPhase);
  if (!phase) return phase.error();
  if (!*phase || (*phase)->empty()) {
    flags.recovery_phase = RecoveryPhase::None;
  } else if (**phase == "registering") {
    flags.recovery_phase = RecoveryPhase::Registering;
  } else if (**phase == "bootstrap") {
    flags.recovery_phase = RecoveryPhase::Bootstrap;
  } else {
    // Passing an unknown phase off as none would hide a recovery that has not finished.
    return database_error();
  }
  const std::pair<std::string_view, bool*> booleans[] = {
      {state_key::kDeviceRecoveryPending, &flags.device_recovery_pending},
      {state_key::kDeviceAuthRotated, &flags.device_auth_rotated},
      {state_key::kRecoveryCodeAckPending, &flags.acknowledgement_pending},
      {state_key::kEnabled, &flags.enabled},
      {state_key::kKeyConfigured, &flags.key_configured},
  };
  for (const auto& [key, target] : booleans) {
    auto set = state_flag(db, account_scope, key);
    if (!set) return set.error();
    *target = *set;
  }
  return flags;
}

EngineResult<void> check_sync_flags(const SyncStateFlags& flags) {
  // Three combinations contradict themselves: rotated device auth with no device recovery pending,
  // sync enabled while still registering, and a bootstrap without a configured key. A bootstrap
  // with its key configured passes the last test whether or not sync is enabled.
  const bool unusable = (flags.device_auth_rotated && !flags.device_recovery_pending) ||
                        (flags.recovery_phase == RecoveryPhase::Registering && flags.enabled) ||
                        (flags.recovery_phase == RecoveryPhase::Bootstrap && !flags.key_configured);
  if (unusable) return database_error();
  return {};
}

EngineResult<std::string> ensure_device_id(db::ConnectionPool& db, std::string_view account_scope) {
  auto stored = read_state(db, account_scope, state_key::kDeviceId);
  if (!stored) return stored.error();
  // A stored value that is not a UUID is treated like a missing one and overwritten below.
  if (*stored && uuid::is_uuid_text(**stored)) return std::move(**stored);
  std::string fresh = uuid::new_v7();
  // A failed write must not hand out the id: the next call would find nothing stored and make a
  // different one.
  if (auto written = write_state(db, account_scope, state_key::kDeviceId, fresh); !written) return written.error();
  return fresh;
}

// Accepts one leading plus and then digits to the end: "+7" gives 7, while "7a", "-1" and
// "4294967296" give none, the last because it does not fit 32 bits.
std::optional<std::uint32_t> parse_key_epoch(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit without an error, so trailing text shows only in the
  // end pointer.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_state_int64(std::string_view text) {
  const bool plus = text.starts_with('+');
  if (plus) text.remove_prefix(1);
  // from_chars accepts a minus itself, so without the second test "+-5" would read as -5.
  if (text.empty() || (plus && text.starts_with('-'))) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace orlix::sync::engine
