#include "dictation/dictation_start_support.h"

#include "app/bounded_wait.h"
#include "app/privacy_settings.h"
#include "app/transcription_runtime.h"
#include "auth_store/auth_store.h"
#include "dictation/dictation_log.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/vocabulary.h"

namespace orlix::dictation {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kVocabularyBudget{150};

bool is_live_dictation(const std::optional<app::RecordingSession>& session) {
  return session && session->mode == app::RecordingMode::Dictation &&
         session->phase != app::RecordingPhase::Stopping;
}

bool account_is(const app::AppState& state, const app::CaptureOwnerContext& owner) {
  const auto& auth = state.auth_store();
  return auth->local_owner_key() == owner.owner_key && auth->clerk_session_generation() == owner.session_generation;
}

}  // namespace

bool live_startup_still_current(const app::AppState& state, const LiveStartupStamp& stamp) {
  const auto& capture = state.capture();
  if (capture.dictation_generation() != stamp.dictation_generation ||
      capture.capture_generation() != stamp.capture_generation ||
      capture.privacy_generation()->load(std::memory_order_acquire) != stamp.privacy_generation ||
      app::outbound_calls_blocked(state)) {
    return false;
  }
  if (!account_is(state, stamp.owner)) return false;
  return is_live_dictation(capture.recording_session());
}

bool dictation_session_still_current(const app::AppState& state, time::Timestamp started_at) {
  const auto session = state.capture().recording_session();
  return is_live_dictation(session) && session->started_at == started_at;
}

CaptureAccessToken wait_for_capture_access_token(const app::AppState& state, const app::CaptureOwnerContext& owner,
                                                 milliseconds limit) {
  if (!account_is(state, owner)) return {};
  const auto& auth = state.auth_store();
  if (auto token = auth->get_access_token_for_generation(owner.session_generation)) return {std::move(token), 0};
  auto& clock = state.steady_clock();
  const auto start = clock.now();
  auto token = auth->wait_for_access_token_for_generation(owner.session_generation, limit);
  const auto waited = std::chrono::duration_cast<milliseconds>(clock.now() - start).count();
  return {std::move(token), static_cast<std::uint64_t>(waited)};
}

std::optional<std::vector<std::string>> build_dictation_vocabulary_with_budget(app::AppHandle& app,
                                                                               std::string_view label,
                                                                               const std::string& owner_key) {
  auto& clock = app.state->steady_clock();
  const auto start = clock.now();
  auto built = app::run_within<Result<std::vector<std::string>>>(
      app.runtime, clock, kVocabularyBudget,
      [state = app.state, owner_key]() -> Result<std::vector<std::string>> {
        auto conn = state->db()->acquire();
        if (!conn) return conn.error();
        return db::vocabulary::build_custom_vocabulary(**conn, state->user().id, owner_key);
      });
  if (!built) {
    log::info(kDictationTarget,
              "Skipping dictation vocabulary for {} after {}ms startup budget; starting live without vocabulary.",
              label, kVocabularyBudget.count());
    return std::nullopt;
  }
  if (!*built) {
    log::warn(kDictationTarget, "Failed to build dictation vocabulary for {}: {}. Continuing without it.", label,
              built->error().to_string());
    return std::nullopt;
  }
  log::debug(kDictationTarget, "Built dictation vocabulary for {} in {}ms (terms={})", label,
             std::chrono::duration_cast<milliseconds>(clock.now() - start).count(), (*built)->size());
  return std::move(**built);
}

std::optional<std::string> ensure_privacy_generation_current(const app::AppState& state, std::uint64_t captured) {
  if (state.capture().privacy_generation()->load(std::memory_order_acquire) == captured) return std::nullopt;
  return std::string(app::kPrivacyChangedWhileProcessing);
}

}  // namespace orlix::dictation
