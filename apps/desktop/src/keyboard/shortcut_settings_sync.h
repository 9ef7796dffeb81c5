// Applies the user's saved hotkeys at start-up, once the database is open and the shell's fixed shortcuts are
// registered: the recording hotkey, then the language hotkeys, then push-to-talk, each through its update
// (hotkey_updates.h). A hotkey that is refused becomes a warning and the next kind is still applied; the
// warnings are kept for the health report (shortcut_startup_warnings()) until the next start.
//   keyboard::sync_shortcut_settings_at_startup(app);
// Blocking (a database read, registrations on the shortcut service); call from any thread but a shortcut
// handler's.
#pragma once

#include <string>
#include <vector>

#include "app/app_handle.h"
#include "keyboard/keyboard_failure.h"

namespace orlix::keyboard {

// The warnings, in the order met; Store, "Failed to load shortcut settings: {}", when the settings cannot be
// read, in which case nothing is applied and the kept warnings stay as they were.
KeyboardResult<std::vector<std::string>> sync_shortcut_settings(app::AppHandle& app);

// The sync with its outcome logged; start-up goes on whatever it met.
void sync_shortcut_settings_at_startup(app::AppHandle& app);

}  // namespace orlix::keyboard
