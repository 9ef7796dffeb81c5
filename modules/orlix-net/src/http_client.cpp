/*
 * Turns a streamed request into a buffered one: send() gathers the chunks in a local string and
 * attaches them to the response only on success.
 */
#include "orlix/net/http_client.h"

#include <string>

namespace orlix::net {

std::string failure_text(const error::Error& e) { return e.message().empty() ? e.to_string() : e.message(); }

Result<HttpResponse> HttpClient::send(const HttpRequest& request, std::stop_token stop) {
  std::string body;
  auto response = send_streamed(request, {.on_chunk = [&body](std::string_view chunk) { body.append(chunk); }},
                                std::move(stop));
  if (response) response->body = std::move(body);
  return response;
}

}  // namespace orlix::net
