// The clipboard's plain text for the front end, with the texts it knows: "Clipboard error: {}" when there is
// no clipboard at all (no display), "Failed to get clipboard: {}" when it holds no text. Blocking.
#pragma once

#include <string>

#include "platform/desktop_input.h"
#include "records/outcome.h"

namespace orlix::keyboard {

records::Outcome<std::string> read_clipboard_text(platform::DesktopInput& input);

}  // namespace orlix::keyboard
