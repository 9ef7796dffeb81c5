#include <gtest/gtest.h>

#include "orlix/net/curl_http_client.h"
#include "orlix/net/testing/http_test_server.h"

namespace orlix::net::testing {
namespace {

TEST(HttpTestServerTls, ServesHttpsToClientsThatTrustTheTestAuthority) {
  HttpTestServer server("127.0.0.3", TestTls{.port = 0});
  server.reply("GET", "/k", {.body = "stored"});
  ASSERT_TRUE(server.url("/k").starts_with("https://127.0.0.3:"));

  CurlHttpClient trusting({.ca_file = test_tls_files().ca_file});
  auto reply = trusting.send({.url = server.url("/k?x=1")});
  ASSERT_TRUE(reply) << reply.error().to_string();
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "stored");

  CurlHttpClient system_roots;
  EXPECT_FALSE(system_roots.send({.url = server.url("/k")}));
}

TEST(HttpTestServerTls, AFixedPortIsNotShared) {
  HttpTestServer first("127.0.0.3", TestTls{.port = 0});
  EXPECT_THROW(HttpTestServer("127.0.0.3", TestTls{.port = first.port()}), std::runtime_error);
}

}  // namespace
}  // namespace orlix::net::testing
