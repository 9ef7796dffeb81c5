/*
 * Keeps an account's bootstrap phase, failure count and retry time as text entries in the sync
 * state. Entering and leaving rewrite all three entries together, while a recorded failure changes
 * only the count and the retry time, so the phase stays as it was.
 */
#include "sync/engine/bootstrap_phase.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace orlix::sync::engine {
namespace {

std::optional<std::uint32_t> parse_attempts(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12x" stops early and "4294967296" is out of range, so both
  // give nothing.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

EngineResult<void> write_phase(db::ConnectionPool& db, std::string_view account_scope, std::string phase,
                               std::string attempts, std::string retry_at) {
  const db::SyncStateEntry entries[] = {
      {std::string(state_key::kRecoveryPhase), std::move(phase)},
      {std::string(state_key::kBootstrapAttempts), std::move(attempts)},
      {std::string(state_key::kBootstrapRetryAt), std::move(retry_at)},
  };
  return write_states(db, account_scope, entries);
}

}  // namespace

std::chrono::seconds bootstrap_failure_delay(std::uint32_t attempts) {
  // Zero attempts count as one, and the cap of 6 keeps the shift small. Attempt 4 gives 3
  // doublings, 480 s; attempt 7 gives 6, 3840 s, which the next line cuts to 3600 s.
  const std::uint32_t doublings = std::min<std::uint32_t>(std::max<std::uint32_t>(attempts, 1) - 1, 6);
  return std::min(std::chrono::seconds(60) * (1 << doublings), std::chrono::seconds(3600));
}

EngineResult<void> enter_bootstrap_phase(db::ConnectionPool& db, std::string_view account_scope) {
  return write_phase(db, account_scope, "bootstrap", "0", "0");
}

// The empty phase is also what ends activation_sync_loop, which goes on only for "bootstrap".
EngineResult<void> leave_bootstrap_phase(db::ConnectionPool& db, std::string_view account_scope) {
  return write_phase(db, account_scope, "", "0", "0");
}

EngineResult<std::uint32_t> record_failed_bootstrap(db::ConnectionPool& db, std::string_view account_scope,
                                                    std::int64_t now_unix_seconds) {
  auto stored = read_state(db, account_scope, state_key::kBootstrapAttempts);
  if (!stored) return stored.error();
  const std::optional<std::uint32_t> before = *stored ? parse_attempts(**stored) : std::nullopt;
  // Capping before adding avoids overflow: a stored 3 becomes 4, and 16 or 4294967295 becomes 16.
  const std::uint32_t attempts = before ? std::min(*before, kMaxBootstrapAttempts - 1) + 1 : 1;
  const std::int64_t retry_at = now_unix_seconds + bootstrap_failure_delay(attempts).count();
  const db::SyncStateEntry entries[] = {
      {std::string(state_key::kBootstrapAttempts), std::to_string(attempts)},
      {std::string(state_key::kBootstrapRetryAt), std::to_string(retry_at)},
  };
  if (auto written = write_states(db, account_scope, entries); !written) return written.error();
  return attempts;
}

}  // namespace orlix::sync::engine
