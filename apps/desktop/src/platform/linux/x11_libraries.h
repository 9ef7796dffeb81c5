// Xlib and its XTest and XFixes extensions are loaded by the first connection to a display, not linked: a
// process without a display (orlix-cli in a terminal or a test) would otherwise map and relocate them with the
// XCB libraries they bring. The X11 services call Xlib's own API, whose functions are defined in
// x11_libraries.cpp; each loads its library on its first call and forwards.
//   if (auto problem = x11_library_problem()) return error::Error::service_unavailable(*problem);
#pragma once

#include <optional>
#include <string>

namespace orlix::platform::linux_desktop {

// Loads the three libraries when they are not loaded yet; nothing when they are ready, else why they cannot be
// used: the loader's message ("cannot load libX11.so.6: …") or the entry point a file lacks. The outcome of the
// first attempt stands for the life of the process.
std::optional<std::string> x11_library_problem();

// Whether there is a display to open: `display_name`, or else $DISPLAY, is not empty. Without one Xlib cannot
// open a display either, so a process without a display need not load it to learn that.
bool names_a_display(const std::string& display_name);

}  // namespace orlix::platform::linux_desktop
