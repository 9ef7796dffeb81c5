// The user's hotkeys registered now, process-wide: the recording hotkey, the push-to-talk hotkey and the
// language hotkeys (by language key, in ascending order: the order every walk over them follows), and the
// problems the last start-up sync met. Texts are kept exactly as the caller passed them. A table changes only
// after the shortcut service accepted the registration it names.
//   if (auto hotkey = keyboard::current_hotkey().get()) ...;
//   keyboard::language_hotkeys().set({{"fr", "Alt+1"}});
// Each table sits behind its own mutex, taken only while its value is copied or replaced, so no two are ever
// held together and none is held across a registration. Safe from any thread.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlix/json/text_map.h"

namespace orlix::keyboard {

template <class T>
class GuardedTable {
 public:
  void set(T value) {
    std::lock_guard lock(mu_);
    value_ = std::move(value);
  }
  T get() const {
    std::lock_guard lock(mu_);
    return value_;
  }

 private:
  mutable std::mutex mu_;
  T value_{};
};

// One hotkey's text; empty while none is registered.
using HotkeySlot = GuardedTable<std::optional<std::string>>;
using LanguageHotkeys = GuardedTable<json::TextMap>;
using StartupWarnings = GuardedTable<std::vector<std::string>>;

// The recording hotkey; the shell's start-up registration of its fixed recording shortcut fills it first.
HotkeySlot& current_hotkey();
HotkeySlot& current_ptt_hotkey();
LanguageHotkeys& language_hotkeys();
// Replaced as a whole by each start-up sync that could read the settings; read by the health report.
StartupWarnings& shortcut_startup_warnings();

}  // namespace orlix::keyboard
