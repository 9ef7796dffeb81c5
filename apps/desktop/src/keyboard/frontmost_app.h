// The focused application as the front end sees it: its name and identifier, each absent (never empty) when
// the display does not say. Blocking (a display query); never fails.
//   auto info = keyboard::frontmost_app_info(app.platform.desktop_input);
#pragma once

#include "platform/desktop_input.h"
#include "records/desktop_context.h"

namespace orlix::keyboard {

records::FrontmostAppInfo frontmost_app_info(platform::DesktopInput& input);

}  // namespace orlix::keyboard
