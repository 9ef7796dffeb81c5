// libatspi and libdbus (which it brings, with systemd's client and its compressors) are loaded by the first
// read of the focused text field, not linked: a process that never reads one would otherwise map and relocate
// them. The reader calls both libraries' own API, whose functions are defined in accessibility_libraries.cpp;
// each loads its library on its first call and forwards.
//   if (auto problem = accessibility_library_problem()) log(*problem);
#pragma once

#include <optional>
#include <string>

namespace orlix::platform::linux_desktop {

// Loads both libraries when they are not loaded yet; nothing when they are ready, else why they cannot be used:
// the loader's message ("cannot load libatspi.so.0: …") or the entry point a file lacks. The outcome of the
// first attempt stands for the life of the process.
std::optional<std::string> accessibility_library_problem();

}  // namespace orlix::platform::linux_desktop
