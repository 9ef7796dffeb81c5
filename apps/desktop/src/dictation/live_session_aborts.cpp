#include "dictation/live_session_aborts.h"

#include <string>

#include "app/bounded_wait.h"
#include "cloud_live/cloud_live_transcription_manager.h"
#include "dictation/dictation_log.h"
#include "orlix/core/log.h"

namespace orlix::dictation {

void abort_live_dictation_session(app::AppHandle& app, std::string_view reason) {
  auto direct = app.state->agent().live_transcription();
  if (!direct) return;
  const auto aborted = app::run_within<bool>(app.runtime, app.state->steady_clock(), kLiveAbortLimit,
                                                  [direct] { return direct->take_active() != nullptr; });
  if (!aborted) {
    log::warn(kDictationTarget, "Timed out aborting live dictation session after {}s ({})", kLiveAbortLimit.count(),
              reason);
    return;
  }
  if (*aborted) log::info(kDictationTarget, "Aborted live dictation session ({})", reason);
}

void abort_cloud_live_dictation_session(app::AppHandle& app, std::string_view reason) {
  auto cloud = app.state->cloud_live();
  const auto aborted = app::run_within<bool>(app.runtime, app.state->steady_clock(), kLiveAbortLimit, [cloud] {
    cloud->abort_active();
    return true;
  });
  if (!aborted) {
    log::warn(kDictationTarget, "Timed out aborting cloud-live dictation session after {}s ({})",
              kLiveAbortLimit.count(), reason);
    return;
  }
  log::info(kDictationTarget, "Aborted cloud-live dictation session ({})", reason);
}

}  // namespace orlix::dictation
