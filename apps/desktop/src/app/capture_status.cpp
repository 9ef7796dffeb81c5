/*
 * Changes the shared agent state to Idle, Transcribing or Processing and then publishes the change
 * as events and, except for Processing, in the tray and menu. The background_safe operations test
 * the current state and assign the new one under a single write lock, and return without
 * publishing when the test fails. The other two assign unconditionally. The paths that end in Idle
 * share publish_idle, so they announce it the same way.
 */
#include "app/capture_status.h"

#include <variant>

#include "app/agent_state.h"
#include "app/logging.h"
#include "orlix/core/log.h"
#include <nlohmann/json.hpp>

#include "orlix/json/value.h"

namespace orlix::app {
namespace {

bool capture_in_progress(const app::AppHandle& app) {
  const auto service = app.state->audio_input().service();
  return service && service->capture_in_progress();
}

bool is_listening_or_paused(const agent::AgentState& state) {
  return state.kind() == agent::AgentStateKind::Listening || state.kind() == agent::AgentStateKind::Paused;
}

std::string_view label_of(const agent::AgentState& state) {
  // Processing carries a stage that its label depends on, so it takes the two-argument overload.
  if (const auto* processing = std::get_if<agent::Processing>(&state.value())) {
    return app::display_label(state.kind(), processing->stage);
  }
  return app::display_label(state.kind());
}

// The idle update, in its fixed order: both events, then tooltip and menu.
void publish_idle(const app::AppHandle& app) {
  emit_state_word(app, "agent-state", "idle");
  emit_state_word(app, "recording-state", "idle");
  app.platform.indicators.set_tray_tooltip(kTooltipIdle);
  app.platform.indicators.set_menu_recording_label("idle");
}

}  // namespace

void emit_state_word(const app::AppHandle& app, std::string_view event, std::string_view word) {
  (void)app.platform.events.emit(event, json::Value(std::string(word)));
}

// The write guard is a temporary that ends with the assignment statement, so the events already go
// out unlocked.
void show_capture_transcribing(const app::AppHandle& app, std::string_view tooltip) {
  *app.state->agent().state().write() = agent::Transcribing{};
  emit_state_word(app, "agent-state", "transcribing");
  emit_state_word(app, "recording-state", "processing");
  app.platform.indicators.set_tray_tooltip(tooltip);
  app.platform.indicators.set_menu_recording_label("processing");
}

void background_safe_set_processing(const app::AppHandle& app, std::int64_t note_id) {
  {
    auto state = app.state->agent().state().write();
    // Either sign of a newer capture is enough: the audio service's own report or a Listening or
    // Paused state. Testing with the write lock held keeps other writers from changing the state
    // between test and assignment.
    if (capture_in_progress(app) || is_listening_or_paused(*state)) {
      log::debug(app::kAppTarget, "Skipping global Processing state because a newer capture is active note_id={}",
                 note_id);
      return;
    }
    *state = agent::Processing{.task_id = note_id, .stage = agent::ProcessingStage::Parsing};
  }
  emit_state_word(app, "agent-state", "processing");
}

void background_safe_reset_to_idle(const app::AppHandle& app) {
  {
    auto state = app.state->agent().state().write();
    if (capture_in_progress(app)) {
      log::debug(app::kAppTarget, "Skipping background reset to Idle: audio capture is active");
      return;
    }
    // Any other state gives way, even the Processing of a different note;
    // background_safe_reset_note_to_idle is the narrower choice.
    if (is_listening_or_paused(*state)) {
      log::debug(app::kAppTarget, "Skipping background reset to Idle: new recording in progress (state={})",
                 label_of(*state));
      return;
    }
    *state = agent::Idle{};
  }
  publish_idle(app);
}

bool background_safe_reset_note_to_idle(const app::AppHandle& app, std::int64_t note_id) {
  {
    auto state = app.state->agent().state().write();
    const auto* processing = std::get_if<agent::Processing>(&state->value());
    // If note 41 finishes while the state is Processing of task 42, the ids differ and 42 keeps
    // the status. A state other than Processing yields a null pointer and is left alone too.
    if (processing == nullptr || processing->task_id != note_id) {
      log::debug(app::kAppTarget,
                 "Skipping note completion reset because another capture/pipeline owns the runtime note_id={} "
                 "current_state={}",
                 note_id, label_of(*state));
      return false;
    }
    *state = agent::Idle{};
  }
  publish_idle(app);
  return true;
}

void reset_to_idle(const app::AppHandle& app) {
  *app.state->agent().state().write() = agent::Idle{};
  publish_idle(app);
}

}  // namespace orlix::app
