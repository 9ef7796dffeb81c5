// The voice agent's part of the application state: the agent configuration loaded once from "agent.toml", the
// API gate built from its budget, the current agent state, the metrics and the registry, the interaction logs'
// folder and the live-transcription slots that a privacy revocation stops.
//   auto& agent = state.agent();
//   agent::ApiGate& gate = *agent.api_gate();   // one budget for every caller of the AI services
//   { auto config = agent.config().write(); config->privacy.offline_only = true; agent.persist_config(*config); }
// Built once by AppState and never fails. Thread-safe: the configuration and the agent state each sit behind
// their own read-write lock; the gate, metrics and registry lock themselves.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app_failure.h"
#include "app/paths.h"
#include "app/rw_lock.h"
#include "contracts/live_transcription.h"
#include "orlix/agent/budget.h"
#include "orlix/agent/config.h"
#include "orlix/agent/lifecycle.h"
#include "orlix/agent/metrics.h"
#include "orlix/agent/registry.h"
#include "orlix/agent/state.h"
#include "orlix/core/clock.h"
#include "orlix/core/steady_clock.h"

namespace orlix::app {

inline constexpr std::string_view kStorageLayoutNotInitialized = "Storage layout not initialized";

struct AgentServicesDeps {
  // Where agent.toml and the interaction logs live; absent when the layout could not be resolved.
  std::optional<paths::StorageLayout> layout;
  const time::Clock& clock;
  const time::SteadyClock& steady_clock;
  std::shared_ptr<contracts::DirectLiveTranscription> live_transcription;  // may be null: no direct slot
  std::shared_ptr<contracts::CloudLiveTranscription> cloud_live_transcription;
};

class AgentServices {
 public:
  // Loads the configuration (the platform default without a layout) and logs "Agent config loaded: tone={}",
  // builds the gate from its budget and logs "API gate initialized: daily_limit={}, rpm={}".
  explicit AgentServices(AgentServicesDeps deps);

  // The one live configuration. Readers copy what they need; the privacy update holds it for writing while it
  // changes and saves it.
  RwLock<agent::AgentConfig>& config() const { return *config_; }
  agent::AgentConfig config_copy() const;
  // Saves `config` (the caller holds config() for writing) to agent.toml, moving an existing file that does not
  // parse aside first. Fails as NoStorage (kStorageLayoutNotInitialized) or Config (the configuration's error).
  AppResult<agent::Saved> persist_config(const agent::AgentConfig& config) const;
  const std::optional<std::filesystem::path>& config_path() const { return config_path_; }

  // A manager of the interaction logs with `retention_days`, or NoStorage (kStorageLayoutNotInitialized).
  AppResult<agent::DataLifecycleManager> lifecycle_manager(std::uint32_t retention_days) const;
  // The same with the configured `log_retention_days`.
  AppResult<agent::DataLifecycleManager> configured_lifecycle_manager() const;

  RwLock<agent::AgentState>& state() const { return *state_; }
  agent::AgentState current_state() const { return *state_->read(); }

  const std::shared_ptr<agent::ApiGate>& api_gate() const { return api_gate_; }
  const std::shared_ptr<agent::AgentMetrics>& metrics() const { return metrics_; }
  const std::shared_ptr<agent::AgentRegistry>& registry() const { return registry_; }
  const time::SteadyClock& steady_clock() const { return steady_clock_; }

  // The direct slot may be null; the relay slot is always there.
  const std::shared_ptr<contracts::DirectLiveTranscription>& live_transcription() const { return live_transcription_; }
  const std::shared_ptr<contracts::CloudLiveTranscription>& cloud_live_transcription() const { return cloud_live_transcription_; }

 private:
  const time::Clock& clock_;
  const time::SteadyClock& steady_clock_;
  std::optional<std::filesystem::path> config_path_;
  std::optional<std::filesystem::path> logs_dir_;
  std::unique_ptr<RwLock<agent::AgentConfig>> config_;
  std::unique_ptr<RwLock<agent::AgentState>> state_ = std::make_unique<RwLock<agent::AgentState>>();
  std::shared_ptr<agent::ApiGate> api_gate_;
  std::shared_ptr<agent::AgentMetrics> metrics_;
  std::shared_ptr<agent::AgentRegistry> registry_ = std::make_shared<agent::AgentRegistry>();
  std::shared_ptr<contracts::DirectLiveTranscription> live_transcription_;
  std::shared_ptr<contracts::CloudLiveTranscription> cloud_live_transcription_;
};

}  // namespace orlix::app
