/*
 * Asks the desktop input to activate the context's window and turns a refusal into an
 * ActivationFailed failure that carries the display's reason; success has no value.
 */
#include "dictation/activate_app.h"

#include "keyboard/desktop_error.h"

namespace orlix::dictation {

DictationResult<std::monostate> activate_app(platform::DesktopInput& input, const app::CursorContext& context) {
  if (auto activated = input.activate_window(context.window_id); !activated) {
    return DictationFailure(DictationFailureKind::ActivationFailed,
                            "Failed to activate app: " + keyboard::desktop_error_text(activated.error()));
  }
  return std::monostate{};
}

}  // namespace orlix::dictation
