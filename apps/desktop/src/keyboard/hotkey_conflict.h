// Keeps the three kinds of user hotkeys apart, and the text form hotkeys are compared in.
//   if (auto owner = check_hotkey_conflict("Alt+1", HotkeyKind::Language)) ... // *owner == "Recording"
// The check compares texts, not keys: letter case does not matter, but white space and different names of
// one modifier ("Cmd" against "CommandOrControl") make texts differ. Reads the tables (hotkey_tables.h), each
// under its own lock taken alone. Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlix::keyboard {

enum class HotkeyKind { Recording, PushToTalk, Language };

// The text split at "+", each part trimmed of white space, empty parts dropped, ASCII letters lower-cased,
// joined again with "+" in the same order: " CommandOrControl + Shift +E" -> "commandorcontrol+shift+e",
// "Cmd++E" -> "cmd+e". Only for comparisons; nothing is registered or stored in this form.
std::string normalize_hotkey(std::string_view hotkey);

// The owner label of the first registered hotkey of another kind than `caller` whose text equals `hotkey`
// ignoring ASCII case, looked for in the order recording ("Recording"), push-to-talk ("Push-to-Talk"), then
// the language hotkeys by language key ("Language (fr)"); none when there is no such hotkey.
std::optional<std::string> check_hotkey_conflict(std::string_view hotkey, HotkeyKind caller);

}  // namespace orlix::keyboard
