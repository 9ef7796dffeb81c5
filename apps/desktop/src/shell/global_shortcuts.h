// The application's fixed system-wide shortcuts and what they do: each press (and, for Ask Mode, each release)
// is logged and becomes a named event to the front end with a null payload; the front end decides what to run.
// Four shortcuts are registered at start-up. The bare Escape key would take Escape from every other
// application, so it is held only while a capture or dictation runs: hold_cancel_while_capturing() has the
// capture bookkeeping call sync_cancel_active() whenever that changes.
//   GlobalShortcuts shortcuts(service, events, keyboard::current_hotkey());
//   shortcuts.register_all();
//   shortcuts.set_cancel_active(true);   // a recording started
// Safe from any thread except the service's handler thread; handlers only log and emit.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/capture_coordinator.h"
#include "keyboard/hotkey_tables.h"
#include "platform/event_sink.h"
#include "platform/global_shortcut_service.h"

namespace orlix::shell {

struct ShortcutRow {
  std::string_view accelerator;
  std::string_view press_event;
  std::string_view release_event;  // empty: a release emits nothing
  std::string_view press_line;
  std::string_view release_line;
  std::string_view failure_prefix;  // followed by the service's error text
  std::string_view success_line;
  std::string_view invalid_text;  // the fatal text should the accelerator not parse
};

// The five rows in registration order: recording, pause, stop, cancel (Escape), Ask Mode.
std::span<const ShortcutRow> shortcut_rows();
inline constexpr std::string_view kCancelAccelerator = "Escape";

// The handler of one row: logs its lines and emits its events on `events`, ignoring emit errors.
platform::ShortcutHandler shortcut_handler(const ShortcutRow& row, platform::EventSink& events);

class GlobalShortcuts {
 public:
  GlobalShortcuts(platform::GlobalShortcutService& service, platform::EventSink& events,
                  keyboard::HotkeySlot& current_hotkey)
      : service_(service), events_(events), current_hotkey_(current_hotkey) {}

  // Registers every row but Escape, in table order, logging each outcome; a refused row is skipped. Writes
  // the recording accelerator into the hotkey slot when it was registered. Never fails.
  void register_all();
  // Holds Escape while `running` (a capture or dictation runs) and releases it otherwise. Repeating the
  // current state does nothing; a refused registration logs its failure line and is tried again next time.
  void set_cancel_active(bool running);
  // As set_cancel_active(running_now()), with `running_now` read under the same lock as the change, so that
  // when callers race, the last one applies the state current at its time.
  void sync_cancel_active(const std::function<bool()>& running_now);

 private:
  bool register_row(const ShortcutRow& row);

  platform::GlobalShortcutService& service_;
  platform::EventSink& events_;
  keyboard::HotkeySlot& current_hotkey_;
  std::mutex cancel_mu_;
  bool cancel_held_ = false;
};

// Has `capture` hold Escape on `shortcuts` while a capture or dictation runs, from now on. `shortcuts` must
// outlive the capture bookkeeping's last change.
void hold_cancel_while_capturing(GlobalShortcuts& shortcuts, app::CaptureCoordinator& capture);

}  // namespace orlix::shell
