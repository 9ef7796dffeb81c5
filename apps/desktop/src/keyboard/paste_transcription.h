// Puts text into whatever application has the keyboard focus the way a user would: the text goes on the
// clipboard, Control+V is sent, and one second later the user's earlier clipboard (every kind it held: text,
// HTML, RTF, image, files) goes back, unless someone has written the clipboard since our write. Nothing here
// activates an application; a caller that needs a particular target activates it first.
//   if (auto pasted = keyboard::paste_transcription(app, text); !pasted) return pasted.error();
// Blocking (about 45 ms plus the clipboard work, on the state's steady clock): run it on the blocking pool.
// The delayed restore runs as a task of the blocking pool; two pastes within the delay share one restore of
// the user's contents (app/clipboard_restore_slot.h).
#pragma once

#include <chrono>
#include <string_view>

#include "app/app_handle.h"
#include "keyboard/key_chords.h"

namespace orlix::keyboard {

inline constexpr std::string_view kInputPermissionMissingText =
    "Accessibility permission is missing. Allow Orlix in System Settings > Privacy & Security > Accessibility, "
    "then retry.";
// Lets the target application see the new clipboard before the keys arrive.
inline constexpr auto kClipboardSettle = std::chrono::milliseconds(35);
// Long enough for the target application to have read the pasted text.
inline constexpr auto kClipboardRestoreDelay = std::chrono::milliseconds(1000);

// Errors: PermissionMissing (kInputPermissionMissingText) before anything is touched; Desktop, "Failed to set
// clipboard text: {}" (the clipboard is left as it was) and the chord's "Key error: {}" (the user's clipboard
// goes back at once unless someone copied meanwhile).
Done paste_transcription(app::AppHandle& app, std::string_view text);

}  // namespace orlix::keyboard
