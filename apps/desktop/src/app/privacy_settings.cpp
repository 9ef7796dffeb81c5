/*
 * Applies a partial change of the privacy settings to the shared agent configuration and saves it,
 * putting the old values back if the save fails. The settings before and after are compared to
 * decide which generation counters move and whether live transcription is stopped. The
 * configuration's write lock is taken first and the privacy lock second.
 */
#include "app/privacy_settings.h"

#include <memory>
#include <thread>
#include <variant>

#include "app/logging.h"
#include "orlix/core/log.h"

namespace orlix::app {
namespace {

constexpr std::string_view kPrivacyTarget = "orlix_desktop::commands::privacy";

void apply(agent::AgentConfig& config, const PrivacySettings& s) {
  config.privacy = s.privacy;
  config.memory.log_retention_days = s.log_retention_days;
}

// A failed save under its lead; the configuration's error, when there is one, stays the cause.
AppFailure save_failure(const AppFailure& saved) { return failure_as(saved.kind(), "Failed to save config: ", saved); }

// An optional holding false still overwrites: with offline_only on, a change carrying false turns
// it off, while an absent one leaves it on.
PrivacySettings changed(PrivacySettings settings, const PrivacySettingsChange& change) {
  if (change.redact_mode) settings.privacy.redact_mode = *change.redact_mode;
  if (change.disable_memory) settings.privacy.disable_memory = *change.disable_memory;
  if (change.confirm_api_calls) settings.privacy.confirm_api_calls = *change.confirm_api_calls;
  if (change.offline_only) settings.privacy.offline_only = *change.offline_only;
  if (change.log_retention_days) settings.log_retention_days = *change.log_retention_days;
  return settings;
}

// Only a step from false to true counts; turning a flag off, or setting it on again, does not.
bool turned_on(bool before, bool after) { return !before && after; }

bool any_flag_turned_on(const agent::PrivacyConfig& before, const agent::PrivacyConfig& after) {
  return turned_on(before.redact_mode, after.redact_mode) || turned_on(before.disable_memory, after.disable_memory) ||
         turned_on(before.confirm_api_calls, after.confirm_api_calls) ||
         turned_on(before.offline_only, after.offline_only);
}

// Narrower than any_flag_turned_on(): turning on redact_mode alone advances the privacy generation
// but stops no transcription.
bool outbound_revoked(const agent::PrivacyConfig& before, const agent::PrivacyConfig& after) {
  return turned_on(before.offline_only, after.offline_only) ||
         turned_on(before.confirm_api_calls, after.confirm_api_calls);
}

// Stops the live transcription running in either slot, both at once, and waits for both.
void stop_live_sessions(const AgentServices& agent) {
  std::shared_ptr<contracts::DirectLiveTranscription> direct = agent.live_transcription();
  std::shared_ptr<contracts::CloudLiveTranscription> cloud = agent.cloud_live_transcription();
  // The direct session is ended on a helper thread so that this one can abort the cloud session
  // meanwhile.
  std::thread direct_stop([direct] {
    if (direct) direct->take_active().reset();
  });
  cloud->abort_active();
  direct_stop.join();
}

}  // namespace

bool outbound_calls_blocked(const AppState& state) {
  return !state.agent().config().read()->privacy.allows_cloud_calls();
}

PrivacySettings privacy_settings_of(const agent::AgentConfig& config) {
  return {config.privacy, config.memory.log_retention_days};
}

AppResult<PrivacySettings> change_privacy_settings(const AppState& state, const PrivacySettingsChange& change) {
  AgentServices& agent = state.agent();
  auto config = agent.config().write();
  // A copy, because apply() overwrites the configuration and a failed save needs the old values.
  const PrivacySettings before = privacy_settings_of(*config);
  const PrivacySettings after = changed(before, change);
  apply(*config, after);
  // Work that recorded the old generation stops before it writes results.
  if (any_flag_turned_on(before.privacy, after.privacy)) state.capture().advance_privacy_generation();

  // Waits for outbound work in flight and keeps new work out while the file changes.
  std::optional<RwLock<std::monostate>::WriteGuard> privacy_lock(state.capture().privacy_lock()->write());
  if (auto saved = agent.persist_config(*config); !saved) {
    // The configuration's write lock is still held here, so the old values return before readers
    // can take it. The privacy generation stays advanced.
    apply(*config, before);
    privacy_lock.reset();
    return save_failure(saved.error());
  }

  const bool revoked = outbound_revoked(before.privacy, after.privacy);
  if (revoked) state.capture().advance_capture_generation();
  { auto released = std::move(config); }  // the configuration first; the privacy lock stays held
  if (revoked) {
    // Stopping can take a while, so it runs after the configuration is released and readers need
    // not wait for it.
    stop_live_sessions(agent);
    log::info(kPrivacyTarget, "Active cloud transcription stopped after external processing was revoked");
  }
  return after;
}

}  // namespace orlix::app
