// Replaces the user's recording, push-to-talk and language hotkeys on the system-wide shortcut service, keeping
// the tables of hotkey_tables.h in line with what the service holds.
//   if (auto done = keyboard::update_recording_hotkey(app.platform, "Alt+R"); !done) return done.error();
// Every new text is checked against the other kinds' hotkeys (hotkey_conflict.h) and parsed before anything
// is released, and when the service refuses a new registration the old hotkeys are registered again, so a
// failed update leaves the hotkeys as they were. Setting a text equal to the current one ignoring ASCII case
// changes nothing. Errors are HotkeyConflict, InvalidHotkey and HotkeyRefused, with the texts below.
// Registration waits for the service's thread: call from any thread but a shortcut handler's. Two updates of
// one kind at the same time are not serialised.
#pragma once

#include <string_view>

#include "keyboard/keyboard_failure.h"
#include "orlix/json/text_map.h"
#include "platform/platform.h"

namespace orlix::keyboard {

// "Hotkey '{new}' conflicts with {owner} hotkey", "Invalid hotkey format '{new}': {parse error}",
// "Failed to register hotkey '{new}': {service error}". On success "menu-recording" shows the new hotkey.
Done update_recording_hotkey(const platform::Platform& platform, std::string_view new_hotkey);

// Enabled: as the recording hotkey, with "Failed to register PTT hotkey '{new}': {}" for a refusal.
// Disabled: releases the registered push-to-talk hotkey, if any, whatever `new_hotkey` says; never fails.
Done update_push_to_talk_hotkey(const platform::Platform& platform, std::string_view new_hotkey, bool enabled);

// Replaces every language hotkey with `hotkeys` (language key -> hotkey text); an empty map releases them all.
// The whole map is checked first: "Language hotkey '{text}' is assigned to both {first} and {second}" (same text
// ignoring ASCII case), "Language hotkey '{text}' for {language} conflicts with {owner} hotkey", "Invalid
// hotkey format '{text}': {}"; then "Failed to register language hotkey '{text}': {}" for a refusal.
Done update_language_hotkeys(const platform::Platform& platform, const json::TextMap& hotkeys);

}  // namespace orlix::keyboard
