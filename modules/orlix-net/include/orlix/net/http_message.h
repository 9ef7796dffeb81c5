// The request and response of one HTTP exchange, as HttpClient sends and returns them.
//   HttpRequest r{.method = HttpMethod::Post, .url = "https://api.example/v1/ask",
//                 .headers = {{"Content-Type", "application/json"}}, .body = json_text};
// Header values can carry credentials (Authorization, API keys): nothing in this module logs them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"

namespace orlix::net {

enum class HttpMethod { Get, Head, Post, Put, Patch, Delete };

// The method as it goes on the wire: "GET", "POST", ...
std::string_view to_string(HttpMethod method);

struct HttpHeader {
  std::string name;
  std::string value;
  friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

// In the order sent or received; a name may repeat.
using HttpHeaders = std::vector<HttpHeader>;

// The value of the first header called `name`, compared without regard to letter case; nullopt if none.
std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name);

// Refuses, as a validation error naming `exchange` and the header, a header whose name is empty or holds a
// colon, or whose name or value holds a line break or NUL: such a value could smuggle further headers into a
// request.
Status check_header(const HttpHeader& header, std::string_view exchange);

// One part of a multipart/form-data body: a text field, or a file that is streamed from disk while the
// request goes out (it is never read into memory whole).
struct FormPart {
  std::string name;
  std::string value;                         // a text field's content
  std::optional<std::filesystem::path> file;  // set for a file part: its content is read from here
  std::uint64_t file_size = 0;               // a file part's declared length; the file must hold that much
  std::string file_name;                     // the part's filename parameter; empty: none
  std::string content_type;                  // empty: the part carries no Content-Type
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;      // http:// or https://
  HttpHeaders headers;  // sent exactly as given (no default Content-Type is added)
  std::string body;     // sent with every method but Get and Head
  // When not empty, the body is this form (with its multipart Content-Type and boundary) and `body` is unused.
  std::vector<FormPart> form;
  std::chrono::milliseconds timeout{60'000};  // the whole exchange, body included; zero waits without limit
  std::chrono::seconds idle_timeout{0};       // fails when nothing arrives for this long; zero: no limit
  std::chrono::milliseconds connect_timeout{0};  // for the connection alone; zero: the client's own
  bool follow_redirects = true;  // false: a 3xx reply is returned as it is, its target never requested
};

// Makes `json_text` the body, with "Content-Type: application/json" unless the request already has a type.
void set_json_body(HttpRequest& request, std::string json_text);

// The status as a reply line shows it: "404 Not Found"; a code without a standard reason phrase gives
// "599 <unknown status code>".
std::string status_text(int status);

// True when the host of `url` is this machine: 127.0.0.0/8, [::1] or localhost. Such an address is always
// reached directly, never through a proxy.
bool is_loopback_url(std::string_view url);

// True when a credential (a bearer token, an API key) may go to `url`: an https address, or a plain http one
// whose host is on this machine (is_loopback_url, and so reached without a proxy). Anything else could be read
// on the way.
bool may_send_credentials(std::string_view url);

// True when `a` and `b` are http(s) addresses of one origin: the same scheme, host and port, compared without
// regard to letter case, a missing port counting as the scheme's default. An address with a user part, or one
// that cannot be read, is of no origin. A credential meant for one service goes only to its own origin.
bool same_origin(std::string_view a, std::string_view b);

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;  // of the final response when redirects were followed
  std::string body;     // empty for a streamed call: the body went to the sink
};

}  // namespace orlix::net
