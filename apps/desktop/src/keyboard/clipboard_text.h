// The clipboard's plain text for the front end. Fails as NoClipboard, "Clipboard error: {}", when there is no
// clipboard at all (no display), as Desktop, "Failed to get clipboard: {}", when it holds no text. Blocking.
#pragma once

#include <string>

#include "platform/desktop_input.h"
#include "keyboard/keyboard_failure.h"

namespace orlix::keyboard {

KeyboardResult<std::string> read_clipboard_text(platform::DesktopInput& input);

}  // namespace orlix::keyboard
