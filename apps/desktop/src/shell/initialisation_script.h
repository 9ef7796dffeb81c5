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

// The bridge script followed by `window.__ORLIX_RUNTIME_PLATFORM__ = "<platform>";`. Every message the
// bridge posts carries `bridge_token`, which the script keeps out of the page's reach: the script runs in the
// top frame only, so frames of other sites, which also see the message handler, cannot make a valid call.
std::string initialisation_script(std::string_view platform, std::string_view bridge_token);

}  // namespace orlix::shell
