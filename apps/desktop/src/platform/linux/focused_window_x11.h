// The focused top-level window of an X display and how to bring one back to the front.
// The focused window is the root's _NET_ACTIVE_WINDOW when a window manager keeps it, otherwise the input
// focus climbed up to the first window with a WM_CLASS (on a bare display without a window manager that is
// the application's own top-level). From it: the WM_CLASS class as the application's name, the GTK
// application id (else the WM_CLASS instance) as its identifier, _NET_WM_NAME (else WM_NAME) as the title and
// _NET_WM_PID. Calls are made on the caller's thread, on a connection it holds alone.
#pragma once

#include "orlix/core/result.h"
#include "platform/desktop_input.h"
#include "platform/linux/x11_connection.h"

namespace orlix::platform::linux_desktop {

// Never fails: what cannot be read is absent.
FocusedWindow read_focused_window(X11Connection& x);

// Through the window manager (a _NET_ACTIVE_WINDOW request) when it supports that, else by raising the window
// and setting the input focus on it. Fails when the window does not exist.
Status activate_x11_window(X11Connection& x, WindowId window);

}  // namespace orlix::platform::linux_desktop
