// The HttpClient on libcurl. Calls made one after another reuse the connection to the same server (kept
// alive between them, as the server allows); calls made at the same time each get one of their own. TLS peers
// are always verified, against the system's certificate authorities or those of `ca_file`; redirects from
// https never go to plain http.
// Logs one debug line per exchange (method, address without its query, status), never a header or a body.
//   net::CurlHttpClient http({.user_agent = "Orlix/0.2.33"});
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "orlix/net/http_client.h"

namespace orlix::net {

struct CurlHttpClientOptions {
  std::string user_agent = "Orlix";
  std::chrono::milliseconds connect_timeout{15'000};  // capped by each request's own timeout
  int max_redirects = 5;                              // 0 follows none and returns the 3xx response
  std::string ca_file;  // a PEM bundle of the authorities that TLS peers must chain to; empty: the system's
};

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(CurlHttpClientOptions options = {});
  // As the constructor. libcurl is loaded by the first exchange, not here: when it cannot be loaded or set up,
  // every exchange fails with a network error that says why.
  static Result<std::shared_ptr<CurlHttpClient>> create(CurlHttpClientOptions options = {});

  Result<HttpResponse> send_streamed(const HttpRequest& request, const HttpStreamSink& sink,
                                     std::stop_token stop = {}) override;

  // The transfer engines (each with the connections it keeps open) that wait for the next call.
  class IdleTransfers;

 private:
  CurlHttpClientOptions options_;
  std::shared_ptr<IdleTransfers> idle_;
};

}  // namespace orlix::net
