// libnotify is loaded by the first notification, not linked: with its image loaders it brings libraries that
// a process which never notifies would otherwise map and relocate. The notifier calls libnotify's own API,
// whose functions are defined in notify_library.cpp; each loads the library on its first call and forwards.
//   if (auto problem = notify_library_problem()) return error::Error::external_service(*problem);
#pragma once

#include <optional>
#include <string>

namespace orlix::platform::linux_desktop {

// Loads libnotify when it is not loaded yet; nothing when it is ready, else why it cannot be used: the loader's
// message ("cannot load libnotify.so.4: …") or the entry point the file lacks. The outcome of the first attempt
// stands for the life of the process.
std::optional<std::string> notify_library_problem();

}  // namespace orlix::platform::linux_desktop
