// The recovery phase "bootstrap" of an account's sync state: entered when the realm holds changes this device
// never pulled, left when a bootstrap caught up, and backed off after each failed bootstrap so that the
// background step skips the account until its retry time: 60 s × 2^(attempts − 1), at most 3600 s, with the
// attempts counted up to 16.
//   if (!pulled) { if (!engine::record_failed_bootstrap(db, scope, now_unix)) return database_error(); ... }
// Each write is one transaction. Blocks on the database.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "sync/engine/sync_state.h"

namespace orlix::sync::engine {

inline constexpr std::uint32_t kMaxBootstrapAttempts = 16;

// The wait after the `attempts`-th consecutive failure (1 or more).
std::chrono::seconds bootstrap_failure_delay(std::uint32_t attempts);

// "recovery_phase" "bootstrap", "bootstrap_attempts" "0", "bootstrap_retry_at" "0".
EngineResult<void> enter_bootstrap_phase(db::ConnectionPool& db, std::string_view account_scope);
// "recovery_phase" "", "bootstrap_attempts" "0", "bootstrap_retry_at" "0".
EngineResult<void> leave_bootstrap_phase(db::ConnectionPool& db, std::string_view account_scope);
// Reads "bootstrap_attempts" (absent or not an unsigned 32-bit decimal: 0), adds one up to 16, and writes it
// with "bootstrap_retry_at" = `now_unix_seconds` + bootstrap_failure_delay. Returns the attempts written.
EngineResult<std::uint32_t> record_failed_bootstrap(db::ConnectionPool& db, std::string_view account_scope,
                                                    std::int64_t now_unix_seconds);

}  // namespace orlix::sync::engine
