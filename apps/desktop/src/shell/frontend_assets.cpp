/*
 * Turns a request path into a lookup in the compiled-in resource bundle and answers it from
 * memory. The scheme registration hands WebKit a callback together with a heap-allocated state
 * holding the policy text, which the callback reads for each file it finds. Lookup returns an
 * owned reference to the bytes, so whoever calls it must release them.
 */
#include "shell/frontend_assets.h"

#include <gio/gio.h>

extern "C" GResource* orlix_frontend_get_resource(void);

namespace orlix::shell {
namespace {

constexpr std::string_view kResourcePrefix = "/com/orlix/desktop/frontend/";
constexpr std::string_view kUrlPrefix = "orlix://app/";

// Types of the files a front-end build contains; anything else is served as bytes.
const char* content_type_of(std::string_view path) {
  const auto ends_with = [&](std::string_view suffix) {
    // The length test must come first: for the path "a" and the suffix ".html", 1 - 5 would wrap
    // to a huge offset and substr would throw.
    return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
  };
  if (ends_with(".html")) return "text/html";
  if (ends_with(".js") || ends_with(".mjs")) return "text/javascript";
  if (ends_with(".css")) return "text/css";
  if (ends_with(".json")) return "application/json";
  if (ends_with(".svg")) return "image/svg+xml";
  if (ends_with(".png")) return "image/png";
  if (ends_with(".ico")) return "image/x-icon";
  if (ends_with(".woff2")) return "font/woff2";
  if (ends_with(".wasm")) return "application/wasm";
  return "application/octet-stream";
}

struct SchemeState {
  std::string content_security_policy;
};

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* state = static_cast<const SchemeState*>(data);
  // Resource names carry no leading slash, so "/app.js" becomes "app.js", while "/" ends up empty
  // and falls back to the start page.
  std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "";
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";

  auto bytes = find_frontend_asset(path);
  if (!bytes) {
    // WebKit copies the error, so it is freed here, and a missing file ends the request without a
    // policy header.
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(*bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(*bytes)));
  webkit_uri_scheme_response_set_content_type(response, content_type_of(path));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", state->content_security_policy.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  // The stream holds its own reference to the bytes, and the response holds one to the stream, so
  // dropping the local references does not cut off a reply still being read.
  g_bytes_unref(*bytes);
}

}  // namespace

std::string frontend_url(std::string_view route) {
  std::string url(kUrlPrefix);
  url += route;
  return url;
}

std::optional<GBytes*> find_frontend_asset(std::string_view path) {
  // Resource paths are looked up verbatim, so ".." cannot leave the bundle; refuse it anyway to keep the
  // lookup obviously bounded.
  if (path.find("..") != std::string_view::npos) return std::nullopt;
  std::string resource_path(kResourcePrefix);
  resource_path += path;
  // A successful lookup returns a new reference that passes to the caller; a missing name yields
  // null, which becomes an empty optional.
  GBytes* bytes = g_resource_lookup_data(orlix_frontend_get_resource(), resource_path.c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) return std::nullopt;
  return bytes;
}

void register_frontend_scheme(WebKitWebContext* context, std::string content_security_policy) {
  // The context owns the state from the registration on and deletes it through the destroy
  // callback, so it stays valid for every call of serve.
  auto* state = new SchemeState{std::move(content_security_policy)};
  webkit_web_context_register_uri_scheme(context, kFrontendScheme, serve, state,
                                         [](gpointer data) { delete static_cast<SchemeState*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kFrontendScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kFrontendScheme);
}

}  // namespace orlix::shell
