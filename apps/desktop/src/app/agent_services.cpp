/*
 * Loads the agent's configuration, builds the metrics and the API gate from it, and later saves
 * the configuration or hands out managers for the log folder. The two paths are set only when a
 * storage layout was given; without one the agent runs on the platform default and those later
 * operations fail with NoStorage.
 */
#include "app/agent_services.h"

#include "app/logging.h"
#include "orlix/core/log.h"

namespace orlix::app {

AgentServices::AgentServices(AgentServicesDeps deps)
    : clock_(deps.clock),
      steady_clock_(deps.steady_clock),
      live_transcription_(std::move(deps.live_transcription)),
      cloud_live_transcription_(deps.cloud_live_transcription ? std::move(deps.cloud_live_transcription)
                                                              : std::make_shared<contracts::NoCloudLiveTranscription>()) {
  if (deps.layout) {
    config_path_ = deps.layout->agent_config_file;
    logs_dir_ = deps.layout->logs_dir;
  }
  config_ = std::make_unique<RwLock<agent::AgentConfig>>(
      config_path_ ? agent::AgentConfig::load_from_or_default(*config_path_) : agent::AgentConfig::platform_default());
  // One snapshot serves the log lines and the gate, so the lock is not held while they are built.
  const agent::AgentConfig loaded = config_copy();
  log::info(kAppTarget, "Agent config loaded: tone={}", log::untrusted(loaded.personality.tone));

  metrics_ = std::make_shared<agent::AgentMetrics>(steady_clock_.now());
  api_gate_ = std::make_shared<agent::ApiGate>(loaded.budget, steady_clock_, clock_);
  log::info(kAppTarget, "API gate initialized: daily_limit={}, rpm={}", loaded.budget.daily_limit,
            loaded.budget.requests_per_minute);
}

agent::AgentConfig AgentServices::config_copy() const { return *config_->read(); }

namespace {

AppFailure no_storage() { return AppFailure(AppFailureKind::NoStorage, std::string(kStorageLayoutNotInitialized)); }

}  // namespace

// Takes no lock and works only on the `config` passed in, because the caller already holds
// config() for writing.
AppResult<agent::Saved> AgentServices::persist_config(const agent::AgentConfig& config) const {
  if (!config_path_) return no_storage();
  auto saved = agent::save_keeping_unreadable(config, *config_path_);
  if (!saved) return AppFailure(AppFailureKind::Config, saved.error());
  return agent::Saved{};
}

AppResult<agent::DataLifecycleManager> AgentServices::lifecycle_manager(std::uint32_t retention_days) const {
  if (!logs_dir_) return no_storage();
  return agent::DataLifecycleManager(*logs_dir_, retention_days, clock_);
}

// The read guard lives until lifecycle_manager returns, so a caller holding config() for writing
// must call lifecycle_manager with the days instead.
AppResult<agent::DataLifecycleManager> AgentServices::configured_lifecycle_manager() const {
  return lifecycle_manager(config_->read()->memory.log_retention_days);
}

}  // namespace orlix::app
