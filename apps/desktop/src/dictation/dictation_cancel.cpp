#include "dictation/dictation_cancel.h"

#include <string>

#include "app/recording_overlay.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_turn.h"
#include "dictation/live_session_aborts.h"
#include "dictation/orphaned_dictation_capture.h"
#include "orlix/core/log.h"

namespace orlix::dictation {

using Kind = DictationFailureKind;

namespace {

constexpr std::string_view kReason = "cancel_dictation";

// What every cancel does once the dictation's operation is cancelled and its session gone.
std::monostate end_cancel(app::AppHandle& app) {
  abort_live_dictation_session(app, kReason);
  abort_cloud_live_dictation_session(app, kReason);
  app::hide_recording_overlay(app.platform.window_shell);
  (void)app.platform.events.emit_json("dictation-cancelled", "null");
  return std::monostate{};
}

}  // namespace

DictationResult<std::monostate> cancel_dictation(app::AppHandle& app, app::DictationLanePlace place) {
  const auto turn = DictationTurn::take(app, std::move(place), kReason);  // held until the capture has let go
  const app::AppState& state = *app.state;
  auto& capture = state.capture();
  const auto service = state.audio_input().service();
  if (!service) return DictationFailure(Kind::AudioUnavailable, "Audio not available");
  auto claim = service->begin_recording_operation("cancel");
  if (!claim) {
    // Only a start that outlasted the turn's wait can still be on its way to the microphone here.
    if (capture.cancel_dictation_still_starting(app.platform.events)) return end_cancel(app);
    return DictationFailure(Kind::CancelRefused, claim.error());
  }
  auto ticket = capture.begin_dictation_cancel();
  if (!ticket) {
    if (!end_orphaned_dictation_capture(app, *service)) return DictationFailure(Kind::NotDictating, ticket.error());
    (void)service->cancel_claimed();
    return end_cancel(app);
  }

  if (auto cancelled = service->cancel_claimed(); !cancelled) {
    if (service->capture_active()) return DictationFailure(Kind::CancelFailed, cancelled.error());
    log::warn(kDictationTarget,
              "Audio was already idle while cancelling dictation; clearing stale session state (error={}, "
              "dictation_generation={})",
              log::untrusted(cancelled.error().to_string()), ticket->generation);
  }
  (void)capture.transition_dictation_lifecycle(app.platform.events, ticket->operation_id,
                                               app::DictationPhase::Cancelled);
  if (capture.end_dictation_session_if_generation(ticket->generation)) capture.clear_capture_owner_context();
  return end_cancel(app);
}

}  // namespace orlix::dictation
