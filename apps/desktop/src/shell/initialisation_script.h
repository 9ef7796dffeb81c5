// The script that runs in every page of every web view before the page's own scripts: the command bridge
// (window.invoke(cmd, args) returning a promise, window.listen(event, handler)), the opener's link handling,
// and the platform name in window.__ORLIX_RUNTIME_PLATFORM__.
//   webkit_user_script_new(initialisation_script("linux").c_str(), ...)
// Pure function.
#pragma once

#include <string>
#include <string_view>

namespace orlix::shell {

inline constexpr std::string_view kRuntimePlatform = "linux";

// The bridge script followed by `window.__ORLIX_RUNTIME_PLATFORM__ = "<platform>";`.
std::string initialisation_script(std::string_view platform);

}  // namespace orlix::shell
