#include "keyboard/hotkey_handlers.h"

#include <nlohmann/json.hpp>

#include "keyboard/keyboard_log.h"
#include "orlix/core/log.h"

namespace orlix::keyboard {

using platform::ShortcutState;

platform::ShortcutHandler recording_handler(std::string accelerator, platform::EventSink& events) {
  return [accelerator = std::move(accelerator), &events](ShortcutState state) {
    if (state != ShortcutState::Pressed) return;
    log::info(kKeyboardTarget, "Global shortcut: Toggle recording ({})", accelerator);
    (void)events.emit("global-shortcut-recording", json::Value(nullptr));
  };
}

platform::ShortcutHandler push_to_talk_handler(std::string accelerator, platform::EventSink& events) {
  return [accelerator = std::move(accelerator), &events](ShortcutState state) {
    const bool pressed = state == ShortcutState::Pressed;
    log::info(kKeyboardTarget, "Global shortcut: PTT {} ({})", pressed ? "start" : "stop", accelerator);
    (void)events.emit(pressed ? "global-shortcut-dictation-start" : "global-shortcut-dictation-stop",
                      json::Value(nullptr));
    (void)events.emit(pressed ? "global-ptt-start" : "global-ptt-stop", json::Value(nullptr));
  };
}

platform::ShortcutHandler language_handler(std::string language, platform::EventSink& events) {
  return [language = std::move(language), &events](ShortcutState state) {
    if (state != ShortcutState::Pressed) return;
    (void)events.emit("global-shortcut-language", json::Value(language));
  };
}

}  // namespace orlix::keyboard
