// The script that runs in the top page of every web view before the page's own scripts: the command bridge
// (window.invoke(cmd, args) returning a promise, window.listen(event, handler)) and the opener's link
// handling, both only in the application's own page (navigation_policy.h), and the platform name in
// window.__ORLIX_RUNTIME_PLATFORM__.
//   webkit_user_script_new(initialisation_script("linux", token).c_str(), ...)
// Pure function.
#pragma once

#include <string>
#include <string_view>

namespace orlix::shell {

inline constexpr std::string_view kRuntimePlatform = "linux";

// The bridge script followed by `window.__ORLIX_RUNTIME_PLATFORM__ = "<platform>";`. Every message the
// bridge posts begins with `bridge_token`, the token of this page load (bridge_gate.h), which the script keeps
// out of the page's reach: the bridge exists only in the application's top page, so frames of other sites,
// which also see the message handler, cannot make a valid call.
std::string initialisation_script(std::string_view platform, std::string_view bridge_token);

}  // namespace orlix::shell
