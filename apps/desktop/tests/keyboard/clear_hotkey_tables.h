// Empties the process-wide hotkey tables, for tests that start from no registered hotkey.
#pragma once

#include <optional>

#include "keyboard/hotkey_tables.h"

namespace orlix::keyboard::testing {

inline void clear_hotkey_tables() {
  current_hotkey().set(std::nullopt);
  current_ptt_hotkey().set(std::nullopt);
  language_hotkeys().set({});
  shortcut_startup_warnings().set({});
}

}  // namespace orlix::keyboard::testing
