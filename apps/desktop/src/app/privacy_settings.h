// The four privacy flags and the log retention of the agent configuration, and changing them. Turning a flag
// on moves the privacy generation, so work that recorded the old one stops before it writes results; revoking
// outbound processing (offline only, or confirm each call) also moves the capture generation and stops any
// live cloud transcription.
// Lock order: the configuration's own lock (held for writing while the change is saved), then the
// privacy-operation lock. Outbound work takes the privacy lock only after copying from the state, so this
// order cannot deadlock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/app_failure.h"
#include "app/app_state.h"

namespace orlix::app {

struct PrivacySettings {
  agent::PrivacyConfig privacy;
  std::uint32_t log_retention_days = 0;
};

// Every member optional; absent leaves the setting as it is.
struct PrivacySettingsChange {
  std::optional<bool> redact_mode;
  std::optional<bool> disable_memory;
  std::optional<bool> confirm_api_calls;
  std::optional<bool> offline_only;
  std::optional<std::uint32_t> log_retention_days;
};

PrivacySettings privacy_settings_of(const agent::AgentConfig& config);

// True while offline-only or confirm-each-call is on: no call may send the user's words out in clear.
bool outbound_calls_blocked(const AppState& state);

// The settings after the change, saved to the configuration file. On a failed save the settings stay as they
// were and the failure is the save's (NoStorage or Config) under "Failed to save config: ".
AppResult<PrivacySettings> change_privacy_settings(const AppState& state, const PrivacySettingsChange& change);

}  // namespace orlix::app
