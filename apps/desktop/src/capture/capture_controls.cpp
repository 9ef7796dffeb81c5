/*
 * Asks the audio service to pause, resume, stop or cancel the capture and, once it has agreed,
 * writes the agent state and then the matching indicator words. Stop and cancel share
 * claim_capture, and the claim it returns stays held until idle has been published or the call
 * fails. The processing cancel takes no claim: it moves two generations, aborts the live sessions
 * on the blocking pool and goes back to idle only when the audio service is not busy.
 */
#include "capture/capture_controls.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/bounded_wait.h"
#include "app/capture_status.h"
#include "app/logging.h"
#include "capture/audio_liveness.h"
#include "orlix/core/log.h"

namespace orlix::capture {
namespace {

// Applies to each abort, not to the sum: cancel_background_processing waits for the direct and the
// cloud abort one after the other, so it can take up to 4 s.
constexpr std::chrono::seconds kAbortWait{2};

// The four indicators of a control, in their fixed order: both events, tooltip, menu.
void publish(const app::AppHandle& app, std::string_view recording_word, std::string_view agent_word,
             std::string_view tooltip, std::string_view menu_word) {
  app::emit_state_word(app, "recording-state", recording_word);
  app::emit_state_word(app, "agent-state", agent_word);
  app.platform.indicators.set_tray_tooltip(tooltip);
  app.platform.indicators.set_menu_recording_label(menu_word);
}

void publish_idle(const app::AppHandle& app) { publish(app, "idle", "idle", app::kTooltipIdle, "idle"); }

// Members are destroyed in reverse order, so the claim goes before the reference to the service it
// was taken from. Keep `claim` last.
struct ClaimedCapture {
  std::shared_ptr<contracts::AudioService> service;
  std::unique_ptr<contracts::RecordingOperationClaim> claim;
};

// What stop and cancel share: the capture claimed for `op` ("stop" or "cancel"), the capture generation moved
// and the direct live session dropped without waiting for its final text.
CaptureResult<ClaimedCapture> claim_capture(const app::AppHandle& app, std::string_view op) {
  const app::AppState& state = *app.state;
  auto service = state.audio_input().service();
  if (!service) return Failure(CaptureFailureKind::NoAudio, "Audio not available");
  // With nothing recording, an owner context can only be left over, so it is dropped here before
  // the refusal.
  if (!service->capture_active()) {
    state.capture().clear_capture_owner_context();
    return Failure(CaptureFailureKind::NotRecording, "No active recording");
  }
  // The claim comes before any change: when it is refused, the generation and the live session
  // stay as they were.
  auto claim = service->begin_recording_operation(op);
  if (!claim) return audio_failure(claim.error());
  // Moved before the live session is taken, so a startup that finishes opening after take_active()
  // already finds its generation outdated.
  state.capture().advance_capture_generation();
  if (const auto& direct = state.agent().live_transcription()) {
    if (auto session = direct->take_active()) {
      session.reset();
      log::debug(app::kAppTarget, "Aborted live session on {}_recording", op);
    }
  }
  return ClaimedCapture{std::move(service), std::move(*claim)};
}

// Runs `abort` on the blocking pool and waits for it at most 2 s of the state's clock; `what` names it in the
// warning of a wait that gave up (the abort then goes on alone).
void abort_within_limit(const app::AppHandle& app, std::string_view what, std::function<void()> abort) {
  // The closure owns `abort`, because it may still be running after this function has given up and
  // returned. It returns true only to give run_within a value; an empty result means the time ran
  // out.
  auto ended = app::run_within<bool>(app.runtime, app.state->steady_clock(), kAbortWait, [abort = std::move(abort)] {
    abort();
    return true;
  });
  if (!ended) log::warn(app::kAppTarget, "{} live session abort did not finish within {}s", what, kAbortWait.count());
}

}  // namespace

CaptureResult<std::monostate> pause_capture(const app::AppHandle& app) {
  const auto service = app.state->audio_input().service();
  if (!service) return Failure(CaptureFailureKind::NoAudio, "Audio not available");
  if (!service->capture_active()) return Failure(CaptureFailureKind::NotRecording, "No active recording to pause");
  // The service is asked first, so a refused pause returns with agent state and indicators
  // untouched.
  if (auto paused = service->pause(); !paused) return audio_failure(paused.error());
  *app.state->agent().state().write() = agent::Paused{};
  // The write guard above is a temporary that ends at its semicolon, so publishing runs without
  // the agent-state lock. Naming the guard would hold the lock through these calls.
  publish(app, "paused", "paused", app::kTooltipPaused, "paused");
  log::info(app::kAppTarget, "Recording paused via command");
  return std::monostate{};
}

CaptureResult<std::monostate> resume_capture(const app::AppHandle& app) {
  const auto service = app.state->audio_input().service();
  if (!service) return Failure(CaptureFailureKind::NoAudio, "Audio not available");
  if (auto resumed = service->resume(); !resumed) return audio_failure(resumed.error());
  *app.state->agent().state().write() = agent::Listening{};
  publish(app, "recording", "listening", app::kTooltipRecording, "recording");
  log::info(app::kAppTarget, "Recording resumed via command");
  return std::monostate{};
}

CaptureResult<audio::RecordingResultDto> stop_capture_without_note(const app::AppHandle& app) {
  auto claimed = claim_capture(app, "stop");
  if (!claimed) return claimed.error();
  auto stopped = claimed->service->stop();
  app.state->capture().clear_capture_owner_context();
  if (!stopped) return audio_failure(stopped.error());  // the claim goes with `claimed`
  *app.state->agent().state().write() = agent::Idle{};
  report_audio_integrity(app, *stopped);
  publish_idle(app);
  // Released only after the idle words are out, since a start admitted earlier could have its
  // "recording" words overwritten by them.
  claimed->claim.reset();
  // The ratio is a fraction: 0.425 is logged as 42.5%. The result is read here before the return
  // below moves it away.
  log::info(app::kAppTarget, "Recording stopped: {}, duration: {}ms, speech: {:.1f}%", log::untrusted(stopped->wav_path),
            stopped->duration_ms, stopped->speech_ratio * 100.0);
  return std::move(*stopped);
}

CaptureResult<std::monostate> cancel_capture(const app::AppHandle& app) {
  auto claimed = claim_capture(app, "cancel");
  if (!claimed) return claimed.error();
  auto& capture = app.state->capture();
  if (auto cancelled = claimed->service->cancel_claimed(); !cancelled) {
    // A capture that still records keeps its owner.
    if (!claimed->service->capture_active()) capture.clear_capture_owner_context();
    return audio_failure(cancelled.error());
  }
  capture.clear_capture_owner_context();
  *app.state->agent().state().write() = agent::Idle{};
  publish_idle(app);
  claimed->claim.reset();
  log::info(app::kAppTarget, "Recording cancelled via command");
  return std::monostate{};
}

void cancel_background_processing(const app::AppHandle& app) {
  const app::AppState& state = *app.state;
  // fetch_add returns the value before the addition, so 1 is added again for the log: a counter at
  // 7 becomes 8 and 8 is logged.
  const std::uint64_t generation = state.capture().processing_generation()->fetch_add(1) + 1;
  state.capture().advance_capture_generation();
  if (auto direct = state.agent().live_transcription()) {
    // `direct` is captured by value, which keeps the manager alive for an abort that outlasts the
    // wait.
    abort_within_limit(app, "Direct", [direct] { direct->take_active().reset(); });
  }
  if (auto cloud = state.agent().cloud_live_transcription()) {
    abort_within_limit(app, "Cloud", [cloud] { cloud->abort_active(); });
  }
  const auto service = state.audio_input().service();
  // A capture being finalized, or one with a stop or cancel under way, counts as recording too;
  // resetting to idle then would overwrite indicators that the other operation still manages.
  const bool recording_active =
      service && (service->capture_active() || service->finalizing() || service->operation_in_progress());
  if (!recording_active) app::background_safe_reset_to_idle(app);
  (void)app.platform.events.emit("processing-cancelled", json::Value(nullptr));
  log::info(app::kAppTarget, "Processing cancelled by user (generation={}, recording_active={})", generation,
            recording_active);
}

}  // namespace orlix::capture
