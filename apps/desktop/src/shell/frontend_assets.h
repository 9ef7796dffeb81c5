// The front end's files, compiled into the executable, served to the web views from memory through the
// "orlix" URI scheme: "orlix://app/index.html" is the page "index.html". Every reply carries the content
// security policy header.
//   register_frontend_scheme(context, content_security_policy(settings));
//   webkit_web_view_load_uri(view, frontend_url("index.html#/overlay").c_str());
// register_frontend_scheme runs on the GTK thread; frontend_url and find_frontend_asset are safe anywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <glib.h>
#include <webkit2/webkit2.h>

namespace orlix::shell {

inline constexpr const char* kFrontendScheme = "orlix";

// "orlix://app/" followed by `route` (a page of the front end, with an optional "#..." part).
std::string frontend_url(std::string_view route);

// The bytes of the front-end file at `path` ("index.html", "app.js"), uncompressed; nothing for a path outside
// the bundle.
std::optional<GBytes*> find_frontend_asset(std::string_view path);

// Serves the bundle under the scheme for every web view of `context` and marks the scheme secure, so that the
// pages are a secure context. Unknown paths answer as not found.
void register_frontend_scheme(WebKitWebContext* context, std::string content_security_policy);

}  // namespace orlix::shell
