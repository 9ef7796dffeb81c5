#include "dictation/clipboard_copy.h"

#include "keyboard/desktop_error.h"

namespace orlix::dictation {

DictationResult<std::monostate> copy_to_clipboard(platform::DesktopInput& input, std::string_view text) {
  auto written = input.set_clipboard_text(text);
  if (written) return std::monostate{};
  const auto reason = keyboard::desktop_error_text(written.error());
  if (written.error().kind() == error::ErrorKind::ServiceUnavailable) {
    return DictationFailure(DictationFailureKind::ClipboardFailed, "Clipboard error: " + reason);
  }
  return DictationFailure(DictationFailureKind::ClipboardFailed, "Failed to copy to clipboard: " + reason);
}

}  // namespace orlix::dictation
