// Which pages the web views may show. Only the application's own page, the embedded front end under
// "orlix://app", is ever the top page of a web view and ever gets the command bridge; any other address a
// view is sent to is refused and, when it is a web address, opened in the user's browser instead. Frames of
// the sign-in service and of the bot challenge (the frame sources of the content security policy) stay
// allowed as frames.
//   if (!may_start_navigation(uri, frame_sources(settings))) { refuse; open it outside; }
// Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_settings.h"

namespace orlix::shell {

// The origin of the application's page, as the page's `location.protocol + "//" + location.host` reads it.
inline constexpr std::string_view kAppOrigin = "orlix://app";

// True when `uri` is a page of the application's origin: scheme "orlix", host "app", no port, no user part.
bool is_app_page(std::string_view uri);

// The sources that the content security policy admits as frames besides the application's own pages.
std::vector<std::string> frame_sources(const ShellSettings& settings);

// Whether a navigation to `uri` may start. WebKit does not say at this point whether the navigation is for
// the top page or for a frame, so the application's pages, blank frames and the frame sources pass here (a
// `source` is "scheme://host", "scheme://host:port" or "scheme://*.domain", as in the policy); a top page
// that is not the application's is refused again when its response arrives.
bool may_start_navigation(std::string_view uri, const std::vector<std::string>& frame_sources);

}  // namespace orlix::shell
