// The controls of a running meeting or voice capture (pause, resume, stop without a note, cancel, the one-button
// toggle) and the cancel of background processing. Each success sets the agent state and then, with the agent-state lock
// released, the recording indicators: "recording-state", "agent-state", tray tooltip, menu. A failure changes
// neither. Stop and cancel hold the audio service's single stop-or-cancel claim while they end the capture, and
// move the capture generation so that a live-transcript startup still opening for it removes its session.
// Every command waits on the audio thread (or, for the processing cancel, on bounded aborts), so all run on
// the blocking pool.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/logging.h"
#include "commands/all.h"
#include "commands/blocking_command.h"
#include "capture/audio_liveness.h"
#include "app/bounded_wait.h"
#include "app/capture_status.h"
#include "capture/capture_toggle.h"
#include "orlix/core/log.h"
#include "orlix/json/writer.h"

namespace orlix::commands {
namespace {

constexpr std::chrono::seconds kAbortWait{2};

// The four indicators of a control, in their fixed order: both events, tooltip, menu.
void publish(const app::AppHandle& app, std::string_view recording_word, std::string_view agent_word,
             std::string_view tooltip, std::string_view menu_word) {
  emit_state_word(app, "recording-state", recording_word);
  emit_state_word(app, "agent-state", agent_word);
  app.platform.indicators.set_tray_tooltip(tooltip);
  app.platform.indicators.set_menu_recording_label(menu_word);
}

void publish_idle(const app::AppHandle& app) { publish(app, "idle", "idle", kTooltipIdle, "idle"); }

Reply pause_recording(const CommandCall& call) {
  const auto service = call.app.state->audio_input().service();
  if (!service) return CommandError("Audio not available");
  if (!service->capture_active()) return CommandError("No active recording to pause");
  if (auto paused = service->pause(); !paused) return paused.error();
  *call.app.state->agent().state().write() = agent::Paused{};
  publish(call.app, "paused", "paused", kTooltipPaused, "paused");
  log::info(app::kAppTarget, "Recording paused via command");
  return JsonText::null();
}

// No check of the recording flag: the audio thread's answer decides.
Reply resume_recording(const CommandCall& call) {
  const auto service = call.app.state->audio_input().service();
  if (!service) return CommandError("Audio not available");
  if (auto resumed = service->resume(); !resumed) return resumed.error();
  *call.app.state->agent().state().write() = agent::Listening{};
  publish(call.app, "recording", "listening", kTooltipRecording, "recording");
  log::info(app::kAppTarget, "Recording resumed via command");
  return JsonText::null();
}

struct ClaimedCapture {
  std::shared_ptr<app::AudioService> service;
  std::unique_ptr<app::RecordingOperationClaim> claim;
};

// What stop and cancel share: the capture claimed for `op` ("stop" or "cancel"), the capture generation moved
// and the direct live session dropped without waiting for its final text.
Outcome<ClaimedCapture> claim_capture(const app::AppHandle& app, std::string_view op) {
  const app::AppState& state = *app.state;
  auto service = state.audio_input().service();
  if (!service) return CommandError("Audio not available");
  if (!service->capture_active()) {
    state.capture().clear_capture_owner_context();
    return CommandError("No active recording");
  }
  auto claim = service->begin_recording_operation(op);
  if (!claim) return claim.error();
  state.capture().advance_capture_generation();
  if (const auto& direct = state.agent().live_transcription()) {
    if (auto session = direct->take_active()) {
      session.reset();
      log::debug(app::kAppTarget, "Aborted live session on {}_recording", op);
    }
  }
  return ClaimedCapture{std::move(service), std::move(*claim)};
}

// Hands back the WAV without storing a note or transcribing. The recovery sidecar is left beside it on
// purpose: the next start brings the recording back as a pending note, so the audio is never lost.
Reply stop_recording(const CommandCall& call) {
  auto claimed = claim_capture(call.app, "stop");
  if (!claimed) return claimed.error();
  auto stopped = claimed->service->stop();
  call.app.state->capture().clear_capture_owner_context();
  if (!stopped) return stopped.error();  // the claim goes with `claimed`
  *call.app.state->agent().state().write() = agent::Idle{};
  report_audio_integrity(call.app, *stopped);
  publish_idle(call.app);
  claimed->claim.reset();
  log::info(app::kAppTarget, "Recording stopped: {}, duration: {}ms, speech: {:.1f}%", log::untrusted(stopped->wav_path),
            stopped->duration_ms, stopped->speech_ratio * 100.0);
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("filePath", stopped->wav_path);
  object.field_u64("durationMs", stopped->duration_ms);
  object.close();
  return JsonText{std::move(out)};
}

Reply cancel_recording(const CommandCall& call) {
  auto claimed = claim_capture(call.app, "cancel");
  if (!claimed) return claimed.error();
  auto& capture = call.app.state->capture();
  if (auto cancelled = claimed->service->cancel_claimed(); !cancelled) {
    // A capture that still records keeps its owner.
    if (!claimed->service->capture_active()) capture.clear_capture_owner_context();
    return cancelled.error();
  }
  capture.clear_capture_owner_context();
  *call.app.state->agent().state().write() = agent::Idle{};
  publish_idle(call.app);
  claimed->claim.reset();
  log::info(app::kAppTarget, "Recording cancelled via command");
  return JsonText::null();
}

// Runs `abort` on the blocking pool and waits for it at most 2 s of the state's clock; `what` names it in the
// warning of a wait that gave up (the abort then goes on alone).
void abort_within_limit(const app::AppHandle& app, std::string_view what, std::function<void()> abort) {
  auto ended = run_within<bool>(app.runtime, app.state->steady_clock(), kAbortWait, [abort = std::move(abort)] {
    abort();
    return true;
  });
  if (!ended) log::warn(app::kAppTarget, "{} live session abort did not finish within {}s", what, kAbortWait.count());
}

// Tells every background transcription and enrichment to give up (they watch the processing generation) and
// aborts the live sessions; a running capture and its indicators are left alone. Never fails.
Reply cancel_processing(const CommandCall& call) {
  const app::AppHandle& app = call.app;
  const app::AppState& state = *app.state;
  const std::uint64_t generation = state.capture().processing_generation()->fetch_add(1) + 1;
  state.capture().advance_capture_generation();
  if (auto direct = state.agent().live_transcription()) {
    abort_within_limit(app, "Direct", [direct] { direct->take_active().reset(); });
  }
  if (auto cloud = state.agent().cloud_live_transcription()) {
    abort_within_limit(app, "Cloud", [cloud] { cloud->abort_active(); });
  }
  const auto service = state.audio_input().service();
  const bool recording_active =
      service && (service->capture_active() || service->finalizing() || service->operation_in_progress());
  if (!recording_active) background_safe_reset_to_idle(app);
  (void)app.platform.events.emit("processing-cancelled", json::Value(nullptr));
  log::info(app::kAppTarget, "Processing cancelled by user (generation={}, recording_active={})", generation,
            recording_active);
  return JsonText::null();
}

// Until dictation sessions exist, no dictation can be running for the toggle to stop.
Reply toggle_recording_command(const CommandCall& call) { return toggle_recording(call.app, no_dictation_to_stop); }

}  // namespace

void register_capture_control_commands(CommandRegistry& registry) {
  // pause_recording {} -> null; "Audio not available", "No active recording to pause", or the audio error.
  registry.add("pause_recording", on_blocking_pool<pause_recording>);
  // resume_recording {} -> null; "Audio not available" or the audio thread's error.
  registry.add("resume_recording", on_blocking_pool<resume_recording>);
  // stop_recording {} -> {filePath, durationMs}; no note is stored. "No active recording" or the audio error.
  registry.add("stop_recording", on_blocking_pool<stop_recording>);
  // cancel_recording {} -> null; the capture's audio is discarded. "No active recording" or the audio error.
  registry.add("cancel_recording", on_blocking_pool<cancel_recording>);
  // cancel_processing {} -> null; background pipelines give up, "processing-cancelled" is emitted.
  registry.add("cancel_processing", on_blocking_pool<cancel_processing>);
  // toggle_recording {} -> {action:"started"} or {action:"stopped", note_id, transcription}; the stop answers
  // within 4 s (note_id 0 and no text when its transcription takes longer).
  registry.add("toggle_recording", on_blocking_pool<toggle_recording_command>);
}

}  // namespace orlix::commands
