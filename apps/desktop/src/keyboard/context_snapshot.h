// The context snapshot of the keyboard commands: the focused application, the clipboard's text and the
// focused application's selected text. The selection comes from the accessibility bus, with no key event and
// the clipboard untouched; only when the application exposes nothing there is it copied with Control+C, the
// clipboard's every kind saved first and put back after, and then it counts only when the copy really wrote
// the clipboard (an unchanged clipboard means nothing was selected).
//   auto snapshot = keyboard::context_snapshot(app, {.include_clipboard = true, .include_selection = true});
// Blocking (display queries, and the 80 ms wait of the copy on the state's steady clock).
#pragma once

#include <chrono>

#include "app/app_handle.h"
#include "keyboard/keyboard_failure.h"
#include "records/desktop_context.h"

namespace orlix::keyboard {

// Lets the focused application answer the copy chord before the clipboard is read.
inline constexpr auto kCopySettle = std::chrono::milliseconds(80);

struct SnapshotRequest {
  bool include_clipboard = false;
  bool include_selection = false;
};

// Errors: NoClipboard, "Clipboard error: {}", without a clipboard; on the copy road, PermissionMissing,
// "Selection capture requires accessibility permission: {}", when key events cannot be posted, and the chord's
// Desktop "Key error: {}".
KeyboardResult<records::ContextSnapshot> context_snapshot(app::AppHandle& app, SnapshotRequest request);

}  // namespace orlix::keyboard
