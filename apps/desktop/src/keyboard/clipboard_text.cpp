/*
 * Reads the clipboard through the desktop input and turns a failure into one of two keyboard
 * failures, chosen by error kind, with the reason appended.
 */
#include "keyboard/clipboard_text.h"

#include "keyboard/desktop_error.h"

namespace orlix::keyboard {

KeyboardResult<std::string> read_clipboard_text(platform::DesktopInput& input) {
  auto text = input.clipboard_text();
  if (text) return std::move(*text);
  const auto reason = desktop_error_text(text.error());
  if (text.error().kind() == error::ErrorKind::ServiceUnavailable) {
    return KeyboardFailure(KeyboardFailureKind::NoClipboard, "Clipboard error: " + reason);
  }
  return KeyboardFailure(KeyboardFailureKind::Desktop, "Failed to get clipboard: " + reason);
}

}  // namespace orlix::keyboard
