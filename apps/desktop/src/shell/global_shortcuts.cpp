/*
 * Registers the shortcuts of a constant table with the platform service and turns their presses
 * and releases into log lines and events. Start-up registration and the later taking and releasing
 * of Escape go through the same row registration, which reports whether the service accepted the
 * row. Whether Escape is held is remembered in one flag under a mutex.
 */
#include "shell/global_shortcuts.h"

#include <array>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/logging.h"
#include "orlix/core/log.h"
#include "platform/accelerator.h"

namespace orlix::shell {
namespace {

// The order matters: cancel_row picks the Escape row by its index, 3, so inserting or moving rows
// means changing that index too.
constexpr std::array<ShortcutRow, 5> kRows{{
    {"CommandOrControl+Shift+E", "global-shortcut-recording", "",
     "Global shortcut: Toggle recording (CommandOrControl+Shift+E)", "", "Failed to register recording shortcut: ",
     "Registered shortcut: Cmd/Ctrl+Shift+E (toggle recording)", "Invalid shortcut: Cmd+Shift+E"},
    {"CommandOrControl+Shift+P", "global-shortcut-pause", "", "Global shortcut: Pause/Resume (Cmd/Ctrl+Shift+P)", "",
     "Failed to register pause shortcut: ", "Registered shortcut: Cmd/Ctrl+Shift+P (pause/resume)",
     "Invalid shortcut: Cmd+Shift+P"},
    {"CommandOrControl+Shift+S", "global-shortcut-stop-transcribe", "",
     "Global shortcut: Stop and transcribe (Cmd/Ctrl+Shift+S)", "", "Failed to register stop shortcut: ",
     "Registered shortcut: Cmd/Ctrl+Shift+S (stop and transcribe)", "Invalid shortcut: Cmd+Shift+S"},
    {"Escape", "global-shortcut-cancel", "", "Global shortcut: Cancel recording (Escape)", "",
     "Failed to register cancel shortcut: ", "Registered shortcut: Escape (cancel recording)",
     "Invalid shortcut: Escape"},
    {"CommandOrControl+Shift+A", "global-shortcut-ask-mode-start", "global-shortcut-ask-mode-stop",
     "Global shortcut: Ask Mode start (Cmd/Ctrl+Shift+A)", "Global shortcut: Ask Mode stop (Cmd/Ctrl+Shift+A released)",
     "Failed to register Ask Mode shortcut: ", "Registered shortcut: Cmd/Ctrl+Shift+A (Ask Mode)",
     "Invalid shortcut: Cmd+Shift+A"},
}};

// Compared by text with the table's accelerators, so it must stay equal to the recording row's, or
// the hotkey slot is never filled.
constexpr std::string_view kRecordingAccelerator = "CommandOrControl+Shift+E";

const ShortcutRow& cancel_row() { return kRows[3]; }

}  // namespace

std::span<const ShortcutRow> shortcut_rows() { return kRows; }

// The handler keeps references, not copies: the row must be one that lives on, as the static
// table's do, and the event sink must outlive the registration.
platform::ShortcutHandler shortcut_handler(const ShortcutRow& row, platform::EventSink& events) {
  return [&row, &events](platform::ShortcutState state) {
    if (state == platform::ShortcutState::Pressed) {
      log::info(app::kAppTarget, "{}", row.press_line);
      (void)events.emit(row.press_event, json::Value(nullptr));
    } else if (!row.release_event.empty()) {
      log::info(app::kAppTarget, "{}", row.release_line);
      (void)events.emit(row.release_event, json::Value(nullptr));
    }
  };
}

bool GlobalShortcuts::register_row(const ShortcutRow& row) {
  // The accelerators are constants: one that does not parse is a broken build, not a runtime condition.
  if (!platform::parse_accelerator(row.accelerator)) {
    log::error(app::kAppTarget, "{}", row.invalid_text);
    std::abort();
  }
  if (auto registered = service_.register_shortcut(row.accelerator, shortcut_handler(row, events_)); !registered) {
    log::warn(app::kAppTarget, "{}{}", row.failure_prefix, log::untrusted(registered.error().message()));
    return false;
  }
  // Written only after the service accepted the shortcut, so a refused recording row leaves the
  // slot as it was.
  if (row.accelerator == kRecordingAccelerator) current_hotkey_.set(std::string(kRecordingAccelerator));
  log::info(app::kAppTarget, "{}", row.success_line);
  return true;
}

void GlobalShortcuts::register_all() {
  for (const auto& row : kRows) {
    if (row.accelerator == kCancelAccelerator) continue;
    register_row(row);
  }
}

void GlobalShortcuts::set_cancel_active(bool running) {
  sync_cancel_active([running] { return running; });
}

void GlobalShortcuts::sync_cancel_active(const std::function<bool()>& running_now) {
  std::lock_guard lock(cancel_mu_);
  // Asked only once the lock is held. If a start and a stop race and the start's call gets the
  // lock last, it still reads false here and leaves Escape released.
  const bool running = running_now();
  if (running == cancel_held_) return;
  if (running) {
    // A refusal leaves the flag false, so the next call that finds a capture running tries again
    // instead of returning early.
    cancel_held_ = register_row(cancel_row());
    return;
  }
  if (auto released = service_.unregister_shortcut(kCancelAccelerator); !released) {
    log::warn(app::kAppTarget, "Failed to release cancel shortcut: {}", log::untrusted(released.error().message()));
  } else {
    log::info(app::kAppTarget, "Released shortcut: Escape (cancel recording)");
  }
  // Cleared even after a failed release, so the next running capture registers Escape anew.
  cancel_held_ = false;
}

// The listener passes a question rather than an answer: capture_running is called inside
// sync_cancel_active, under its lock. Both objects are captured by reference and must outlive the
// listener.
void hold_cancel_while_capturing(GlobalShortcuts& shortcuts, app::CaptureCoordinator& capture) {
  capture.set_running_listener(
      [&shortcuts, &capture] { shortcuts.sync_cancel_active([&capture] { return capture.capture_running(); }); });
}

}  // namespace orlix::shell
