// Puts a dictation's text on the clipboard as plain text, replacing what was there: the delivery when a paste
// is refused or not wanted. Blocking (a display round trip).
#pragma once

#include <string_view>
#include <variant>

#include "platform/desktop_input.h"
#include "dictation/dictation_failure.h"

namespace orlix::dictation {

// Errors (ClipboardFailed): "Clipboard error: {}" when there is no clipboard at all (no display), "Failed to
// copy to clipboard: {}" when the write fails.
DictationResult<std::monostate> copy_to_clipboard(platform::DesktopInput& input, std::string_view text);

}  // namespace orlix::dictation
