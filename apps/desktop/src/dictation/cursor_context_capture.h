// Captures the focused application's CursorContext: the focused window (application name, identifier,
// title, X window for a later activation) and, when the application exposes one through the accessibility
// bus, its focused text field (selection, caret, the page address of a browser document). What cannot be
// read takes the defaults "Unknown" / "unknown" / absent; the capture never fails.
//   auto context = dictation::capture_cursor_context(app.platform.desktop_input, state.clock(),
//                                                    app.runtime.stop_token());
// Blocking (display and accessibility queries): run it on the runtime's blocking pool. The field is left
// out when `stop` is requested while the accessibility bus is still asked.
#pragma once

#include <stop_token>

#include "app/cursor_context.h"
#include "orlix/core/clock.h"
#include "platform/desktop_input.h"

namespace orlix::dictation {

// `captured_at` is `clock`'s time when the queries have answered.
app::CursorContext capture_cursor_context(platform::DesktopInput& input, const time::Clock& clock,
                                          std::stop_token stop);

}  // namespace orlix::dictation
