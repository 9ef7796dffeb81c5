#include "keyboard/hotkey_tables.h"

namespace orlix::keyboard {

HotkeySlot& current_hotkey() {
  static HotkeySlot slot;
  return slot;
}

HotkeySlot& current_ptt_hotkey() {
  static HotkeySlot slot;
  return slot;
}

LanguageHotkeys& language_hotkeys() {
  static LanguageHotkeys table;
  return table;
}

StartupWarnings& shortcut_startup_warnings() {
  static StartupWarnings warnings;
  return warnings;
}

}  // namespace orlix::keyboard
