// The application backend as the tests see it: a loopback HTTP server (127.0.0.1) that answers the backend's
// routes with scripted statuses and bodies and records every request. One shared fake for every test of the
// backend client; each route is added once here.
//   FakeBackend backend;
//   backend.script_token({{.status = 401, .body = "expired"}});   // the next token request gets 401
//   CloudClient client(backend.base_url(), 30s, http);
//   backend.requests("/api/cloud/token")[0].headers ...
// Unscripted token requests get 200 with {"token":"op-token","expires_at":"2030-01-01T00:00:00Z"}.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/net/testing/http_test_server.h"

namespace orlix::testing {

class FakeBackend {
 public:
  static constexpr std::string_view kDefaultOperationToken = "op-token";

  FakeBackend();

  // "http://127.0.0.1:<port>", without a trailing slash.
  std::string base_url() const;

  // Replies for the next POST /api/cloud/token requests, in order; later ones get the default reply.
  void script_token(std::vector<net::testing::TestHttpReply> replies);

  // The requests received for `path` (all of them when empty), in order of arrival.
  std::vector<net::testing::RecordedHttpRequest> requests(std::string_view path = "") const;

  net::testing::HttpTestServer& server() { return server_; }

 private:
  net::testing::HttpTestServer server_;
  mutable std::mutex mu_;
  std::deque<net::testing::TestHttpReply> token_script_;
};

}  // namespace orlix::testing
