// How a keyboard feature fails: the kind callers act on, with the text the front end shows beside it. A failure
// that wraps another ("Failed to capture selection: {}") keeps the inner one's kind.
//   return KeyboardFailure(KeyboardFailureKind::NothingSelected, "No text selected. Select text in any app first.");
//   if (pasted.error().kind() == KeyboardFailureKind::PermissionMissing) ...   // never by its text
#pragma once

#include <variant>

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::keyboard {

enum class KeyboardFailureKind {
  PermissionMissing,  // "Accessibility permission is missing. …", "Selection capture requires accessibility
                      // permission: …": synthetic key events cannot be posted; nothing was touched
  NoClipboard,        // "Clipboard error: {}": there is no clipboard at all (no display)
  NothingSelected,    // "No text selected. Select text in any app first."
  NotConfigured,      // "GEMINI_API_KEY not configured", "AI processor not available"
  BudgetRefused,      // the call budget's "Daily API budget exceeded …" or "Too many requests. …"
  HotkeyConflict,     // "Hotkey '{}' conflicts with {} hotkey", "Language hotkey '{}' is assigned to both {} and
                      // {}", "Language hotkey '{}' for {} conflicts with {} hotkey"
  InvalidHotkey,      // "Invalid hotkey format '{}': {}"
  HotkeyRefused,      // "Failed to register {noun} '{}': {}": the shortcut service refused; the old hotkeys are back
  InvalidInput,       // "Failed to clear old dictations: the cut-off of {} days is out of range"
  Store,              // the database: "Failed to load settings: {}", "Failed to save dictation: {}", …, the
                      // owner-scope claim's error
  Desktop,            // any other display or clipboard failure: "Failed to get clipboard: {}", "Failed to set
                      // clipboard text: {}", "Key error: {}"
};

using KeyboardFailure = RoomFailure<KeyboardFailureKind>;
template <class T>
using KeyboardResult = Expected<T, KeyboardFailure>;

// The result of a keyboard action that answers nothing on success.
using Done = KeyboardResult<std::monostate>;

}  // namespace orlix::keyboard
