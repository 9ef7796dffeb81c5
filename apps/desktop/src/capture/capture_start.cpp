/*
 * Starts a capture when the audio service is free: it clears a stale agent state, starts the
 * audio, binds owner and note, shows the recording indicators and then launches the liveness
 * monitor and the live transcript. Every refusal comes before the binding, so a failed start
 * leaves owner, note context and indicators alone, though the agent state may already be back at
 * Idle. Two helpers without side effects turn a text hint into a note type and two source switches
 * into a capture mode.
 */
#include "capture/capture_start.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/agent_state.h"
#include "app/logging.h"
#include "capture/audio_liveness.h"
#include "app/capture_status.h"
#include "capture/live_transcript_startup.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"

namespace orlix::capture {
namespace {

// Sizes are compared first, which keeps the three-iterator std::equal from reading past the end of
// `b`. Only A to Z are folded, whatever the locale; other bytes must match exactly.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Judges a state by the tools it lists, not by its kind. A new state that lacks "start_recording"
// is therefore reset to Idle by prepare_agent_state, unless it is exempted there like Transcribing
// and Processing.
bool offers_start(const agent::AgentState& state) {
  const auto tools = state.available_tools();
  return std::find(tools.begin(), tools.end(), std::string_view("start_recording")) != tools.end();
}

// A state that claims a capture although none runs is set back to Idle; background processing is left alone.
void prepare_agent_state(const app::AppState& state) {
  // Relies on start_capture having found the audio service inactive; called earlier, it could
  // reset the state of a capture that is really running.
  const agent::AgentState current = state.agent().current_state();
  if (offers_start(current)) return;
  const auto kind = current.kind();
  if (kind == agent::AgentStateKind::Transcribing || kind == agent::AgentStateKind::Processing) {
    log::info(app::kAppTarget, "Starting recording while background processing is active (state={})",
              app::display_label(kind));
    return;
  }
  log::warn(app::kAppTarget, "Agent state {} without active audio capture; self-healing to Idle before start",
            app::display_label(kind));
  *state.agent().state().write() = agent::Idle{};
}

// In the background, so that it never delays or fails the start; only when external processing is allowed
// and the direct slot holds a manager that can open sessions.
void start_live_transcript(const app::AppHandle& app, contracts::AudioService& service, const std::string& owner_key,
                           std::uint64_t generation) {
  const auto privacy = app.state->agent().config_copy().privacy;
  if (!privacy.allows_cloud_calls()) {
    log::info(app::kAppTarget, "Skipping live transcription because external processing is not allowed");
    return;
  }
  // The cast gives null both for an empty slot and for a manager without the starter interface, so
  // one check covers the two cases.
  auto starter = std::dynamic_pointer_cast<contracts::LiveSessionStarter>(app.state->agent().live_transcription());
  if (!starter) return;
  // The generation travels with the request so that the startup can tell when a later stop, cancel
  // or start has overtaken it.
  spawn_live_transcript_startup(app, {.generation = generation,
                                      .owner_key = owner_key,
                                      .manager = std::move(starter),
                                      .frames = service.chunks(),
                                      .sample_rate_hz = contracts::capture_sample_rate_or_fallback(service)});
}

}  // namespace

// A missing or blank hint means Voice. Only "auto" ignores case: " AUTO " gives Voice, while
// "Meeting" is refused as InvalidInput.
CaptureResult<db::NoteType> capture_note_type_from_hint(std::optional<std::string_view> hint) {
  if (!hint) return db::NoteType::Voice;
  const std::string_view trimmed = text::trim_white_space(*hint);
  if (trimmed.empty() || equals_ascii_case_insensitive(trimmed, "auto") || trimmed == "voice") {
    return db::NoteType::Voice;
  }
  if (trimmed == "keyboard") return db::NoteType::Keyboard;
  if (trimmed == "note") return db::NoteType::Note;
  if (trimmed == "meeting") return db::NoteType::Meeting;
  if (trimmed == "task") return db::NoteType::Task;
  if (trimmed == "workout") return db::NoteType::Workout;
  return Failure(CaptureFailureKind::InvalidInput, std::string(kInvalidCaptureNoteType));
}

// System audio counts only when both switches are given: (none, true) and (false, false) give
// MicOnly, (false, true) gives SystemOnly and (true, true) gives Mixed.
contracts::CaptureMode capture_mode_from_sources(std::optional<bool> microphone, std::optional<bool> system_audio) {
  if (!microphone || !system_audio || !*system_audio) return contracts::CaptureMode::MicOnly;
  return *microphone ? contracts::CaptureMode::Mixed : contracts::CaptureMode::SystemOnly;
}

CaptureResult<std::string> start_capture(const app::AppHandle& app, const CaptureStartRequest& request) {
  const app::AppState& state = *app.state;
  // Initialization may still leave no service, so the slot is read again before giving up.
  if (!state.audio_input().service()) state.audio_input().ensure_initialized();
  const auto service = state.audio_input().service();
  if (!service) return Failure(CaptureFailureKind::NoAudio, "Audio not available. No microphone detected.");

  auto& capture = state.capture();
  const auto session = capture.recording_session();
  if (service->capture_active() || service->finalizing() || service->operation_in_progress()) {
    if (!session) return Failure(CaptureFailureKind::Busy, "Audio capture is active or finalizing");
    return Failure(CaptureFailureKind::Busy, fmt::format("Audio capture is active or finalizing ({} in progress)",
                                                         app::display_name(session->mode)));
  }
  // Catches a session still marked as stopping although the service reports none of the three busy
  // flags.
  if (session && session->phase == app::RecordingPhase::Stopping) {
    return Failure(CaptureFailureKind::Busy, "Previous capture is still stopping");
  }
  prepare_agent_state(state);

  // One copy of the owner serves the service, the binding and the live transcript, so all three
  // use the same key.
  const app::CaptureOwnerContext owner = capture.current_capture_owner_context();
  if (auto started = service->start(owner.owner_key, "voice-note", request.mode); !started) {
    return audio_failure(started.error());
  }
  // Bound only after the service has started.
  capture.bind_capture_owner_context(owner);
  capture.bind_capture_note_context(request.note_type, request.meeting_template);

  *state.agent().state().write() = agent::Listening{};
  app::emit_state_word(app, "recording-state", "recording");
  app::emit_state_word(app, "agent-state", "listening");
  app.platform.indicators.set_tray_tooltip(app::kTooltipRecording);
  app.platform.indicators.set_menu_recording_label("recording");

  monitor_audio_liveness(app, service, request.mode);
  // Advancing makes live startups of earlier captures outdated, and the value returned identifies
  // this one.
  const std::uint64_t generation = capture.advance_capture_generation();
  start_live_transcript(app, *service, owner.owner_key, generation);
  log::info(app::kAppTarget, "Recording started via command");
  return std::string("Recording started");
}

}  // namespace orlix::capture
