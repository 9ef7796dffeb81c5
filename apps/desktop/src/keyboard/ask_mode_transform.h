// The spoken transform of the focused application's selection. No transform provider is configured in this
// build, so once a selection is found the call ends with "GEMINI_API_KEY not configured", the text callers
// match to tell the user. Blocking (the selection capture): run it on the blocking pool.
#pragma once

#include <variant>

#include "app/app_handle.h"
#include "keyboard/keyboard_failure.h"

namespace orlix::keyboard {

// Errors, in the order they are tried: "Failed to capture selection: {}" (of the snapshot's kind),
// NothingSelected, "No text selected. Select text in any app first.", and NotConfigured, "GEMINI_API_KEY not
// configured".
Done ask_mode_transform(app::AppHandle& app);

}  // namespace orlix::keyboard
