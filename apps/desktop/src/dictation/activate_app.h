// Brings a dictation's target window back to the front before its text is pasted, by the X window the cursor
// context kept. Nothing of the other application's identifier is interpreted. Blocking (a display round trip).
#pragma once

#include <variant>

#include "app/cursor_context.h"
#include "platform/desktop_input.h"
#include "dictation/dictation_failure.h"

namespace orlix::dictation {

// Errors (ActivationFailed): "Failed to activate app: {}" with the display's reason (a context without a
// window included).
DictationResult<std::monostate> activate_app(platform::DesktopInput& input, const app::CursorContext& context);

}  // namespace orlix::dictation
