#include "orlix/net/http_client.h"

#include <string>

namespace orlix::net {

Result<HttpResponse> HttpClient::send(const HttpRequest& request, std::stop_token stop) {
  std::string body;
  auto response = send_streamed(request, {.on_chunk = [&body](std::string_view chunk) { body.append(chunk); }},
                                std::move(stop));
  if (response) response->body = std::move(body);
  return response;
}

}  // namespace orlix::net
