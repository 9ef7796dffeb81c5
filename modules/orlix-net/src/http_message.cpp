#include "orlix/net/http_message.h"

#include "orlix/core/ascii_case.h"

namespace orlix::net {

std::string_view to_string(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Head: return "HEAD";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Put: return "PUT";
    case HttpMethod::Patch: return "PATCH";
    case HttpMethod::Delete: return "DELETE";
  }
  return "GET";
}

std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& h : headers) {
    if (text::equals_ignoring_ascii_case(h.name, name)) return h.value;
  }
  return std::nullopt;
}

Status check_header(const HttpHeader& header, std::string_view exchange) {
  const auto has_line_break = [](std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
  };
  if (header.name.empty() || header.name.find(':') != std::string::npos || has_line_break(header.name) ||
      has_line_break(header.value)) {
    return error::Error::validation("Invalid header name or value for " + std::string(exchange) + ": " +
                                    header.name);
  }
  return ok();
}

}  // namespace orlix::net
