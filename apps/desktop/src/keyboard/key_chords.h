// The two chords the keyboard features send to the focused application: Control+C to copy its selection and
// Control+V to paste. The modifier is pressed first and released last; once it is down it is released even
// when a later event fails, so a failure never leaves Control held for the user's next keystroke.
// Blocking; run on the blocking pool.
#pragma once

#include "keyboard/keyboard_failure.h"
#include "orlix/core/steady_clock.h"
#include "platform/desktop_input.h"

namespace orlix::keyboard {

// How long the V key stays down, on the injected clock.
inline constexpr auto kPasteKeyHold = std::chrono::milliseconds(10);

// Control down, C down and up, Control up. The first failure ends it, as Desktop: "Key error: {}" with the
// display's description.
Done copy_shortcut(platform::DesktopInput& input);

// Control down, V down, 10 ms, V up, Control up. Errors as copy_shortcut().
Done paste_shortcut(platform::DesktopInput& input, time::SteadyClock& clock);

}  // namespace orlix::keyboard
