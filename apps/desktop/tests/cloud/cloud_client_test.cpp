/*
 * Checks the cloud client's settings, its token request and the guard against an account change
 * during a request. Timeout and base address are read from environment variables that each case
 * sets for itself. The token tests send real HTTP through curl to a fake backend on this machine,
 * script its replies, and then inspect the error, the log or the recorded requests. The last test
 * needs no network: it moves a fake session between two checks.
 */
#include "cloud/cloud_client.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/testing/fake_account_session.h"
#include "app/testing/log_capture.h"
#include "cloud/mint_token_response.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/testing/refusing_port.h"
#include "support/fake_backend.h"
#include "test_support.h"

namespace orlix::cloud {
namespace {

using app::testing::LogCapture;
using net::testing::TestHttpReply;
using orlix::testing::FakeBackend;
using orlix::testing::ScopedEnv;

// Text that does not parse as an unsigned 64-bit number gives the default of 130 seconds, and a
// number that does is limited to the range 15 to 240. So 18446744073709551616, one too large to
// parse, gives 130, while 18446744073709551615 parses and is cut to 240. A leading plus is
// accepted, a leading space is not.
TEST(CloudHttpTimeout, FromTheEnvironmentVariable) {
  const struct {
    const char* name;
    // No value means that the variable is unset, which is a different case from an empty string.
    std::optional<std::string> value;
    long seconds;
  } cases[] = {
      {"unset", std::nullopt, 130}, {"empty", "", 130},         {"leading space", " 60", 130},
      {"negative", "-1", 130},      {"not a number", "abc", 130}, {"overflow", "18446744073709551616", 130},
      {"plus sign", "+60", 60},     {"zero", "0", 15},          {"ten", "10", 15},
      {"fifteen", "15", 15},        {"240", "240", 240},        {"500", "500", 240},
      {"u64 max", "18446744073709551615", 240},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env("ORLIX_CLOUD_HTTP_TIMEOUT_SECS", c.value);
    EXPECT_EQ(cloud_http_timeout_from_environment().count(), c.seconds);
    // The client is built without an HTTP client because only its timeout is read here.
    EXPECT_EQ(CloudClient::from_environment(nullptr).timeout().count(), c.seconds);
  }
}

// The value is not trimmed or checked, and an empty one still counts as set; only an unset
// variable leads to the built-in address.
TEST(CloudBaseUrl, TakesTheVariableUnchangedElseTheBuiltInAddress) {
  {
    ScopedEnv env("ORLIX_BACKEND_URL", " http://127.0.0.1:9/ ");
    EXPECT_EQ(backend_base_url_from_environment(), " http://127.0.0.1:9/ ");
  }
  {
    ScopedEnv env("ORLIX_BACKEND_URL", "");
    EXPECT_EQ(backend_base_url_from_environment(), "");
  }
  ScopedEnv env("ORLIX_BACKEND_URL", std::nullopt);
  EXPECT_EQ(backend_base_url_from_environment(), default_backend_base_url());
  EXPECT_TRUE(default_backend_base_url().starts_with("https://"));
}

// The schemes https and http become wss and ws, and another scheme stays as it is. Trailing
// slashes are removed from the base however many there are, so "///" shrinks to nothing and the
// path stands alone.
TEST(CloudWebSocketUrl, Table) {
  const struct {
    const char* base;
    const char* path;
    const char* url;
  } cases[] = {
      {"https://api.example.com/", "/api/cloud/transcribe/live", "wss://api.example.com/api/cloud/transcribe/live"},
      {"http://127.0.0.1:8080", "/live", "ws://127.0.0.1:8080/live"},
      {"ftp://files.example///", "/live", "ftp://files.example/live"},
      {"///", "/api/cloud/transcribe/live", "/api/cloud/transcribe/live"},
      {"", "/live", "/live"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(CloudClient(c.base, kDefaultCloudTimeout, nullptr).websocket_url(c.path), c.url);
  }
}

class MintTokenTest : public ::testing::Test {
 protected:
  // Each call builds a new client, but they share the one HTTP client held by the fixture.
  CloudClient client(std::string base) const { return CloudClient(std::move(base), std::chrono::seconds(15), http_); }

  FakeBackend backend_;
  std::shared_ptr<net::HttpClient> http_ = std::make_shared<net::CurlHttpClient>();
};

TEST_F(MintTokenTest, SendsTheAccessTokenAndTheOperation) {
  auto minted = client(backend_.base_url()).mint_token("user-access", "transcription", 42);
  ASSERT_TRUE(minted) << minted.error().to_string();
  EXPECT_EQ(minted->token, FakeBackend::kDefaultOperationToken);  // the first minted
  // No estimate is given this time; the body must then carry an explicit null instead of leaving
  // the key out.
  ASSERT_TRUE(client(backend_.base_url()).mint_token("user-access", "format", std::nullopt));

  const auto requests = backend_.requests("/api/cloud/token");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(net::find_header(requests[0].headers, "Authorization"), "Bearer user-access");
  EXPECT_EQ(net::find_header(requests[0].headers, "Content-Type"), "application/json");
  EXPECT_EQ(requests[0].body, R"({"operation":"transcription","estimated_seconds":42})");
  EXPECT_EQ(requests[1].body, R"({"operation":"format","estimated_seconds":null})");
}

TEST_F(MintTokenTest, RepliesBecomeCloudErrors) {
  // Only status 200 counts as success, so a 201 is an error even with a token in its body. The
  // limit of 200 characters applies before escaping: the start of the long 500 body, up to "[2J",
  // is 9 characters, which leaves room for 191 of the x's, and the escapes then lengthen the text.
  const struct {
    const char* name;
    TestHttpReply reply;
    std::string error;
  } cases[] = {
      {"401 empty", {.status = 401}, "Session expired"},
      {"401 with a body", {.status = 401, .body = "secret-echo"}, "Session expired"},
      {"503", {.status = 503, .body = "maintenance"}, "Service unavailable: maintenance"},
      {"201 is not success", {.status = 201, .body = R"({"token":"t","expires_at":1})"},
       R"(Server error: HTTP 201: {"token":"t","expires_at":1})"},
      {"500", {.status = 500, .body = "boom"}, "Server error: HTTP 500: boom"},
      // A long body keeps its first 200 characters, its control characters escaped.
      {"500 with a long body", {.status = 500, .body = "line\n\x1b[2J" + std::string(300, 'x')},
       "Server error: HTTP 500: line\\n\\u{1b}[2J" + std::string(191, 'x') + "\u2026"},
      {"503 with a long body", {.status = 503, .body = std::string(250, 'y')},
       "Service unavailable: " + std::string(200, 'y') + "\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend_.script_token({c.reply});
    auto minted = client(backend_.base_url()).mint_token("a", "format", std::nullopt);
    ASSERT_FALSE(minted);
    EXPECT_EQ(minted.error().to_string(), c.error);
  }
}

TEST_F(MintTokenTest, A401LogsOnlyTheLengthOfItsBody) {
  LogCapture logs;
  // The first body has 11 characters, the number expected in the log; the second reply has none
  // and gets its own wording.
  backend_.script_token({{.status = 401, .body = "secret-echo"}, {.status = 401}});
  EXPECT_FALSE(client(backend_.base_url()).mint_token("a", "format", std::nullopt));
  EXPECT_FALSE(client(backend_.base_url()).mint_token("a", "format", std::nullopt));
  EXPECT_TRUE(logs.has("Cloud token mint unauthorized (401) response_bytes=11"));
  EXPECT_TRUE(logs.has("Cloud token mint unauthorized (401) with empty response body"));
  // Every captured message is searched, so the body may not slip out through some other log line
  // either.
  for (const auto& m : logs.messages()) EXPECT_EQ(m.find("secret-echo"), std::string::npos) << m;
}

// The bodies fail in different ways: no JSON at all, a missing expires_at, and an expires_at of
// the wrong type with no token. The exchange itself worked, so the error is of the Server kind and
// not Network.
TEST_F(MintTokenTest, AnUnreadable200IsAServerError) {
  for (const char* body : {"not json", R"({"token":"t"})", R"({"expires_at":"x"})"}) {
    SCOPED_TRACE(body);
    backend_.script_token({{.status = 200, .body = body}});
    auto minted = client(backend_.base_url()).mint_token("a", "format", std::nullopt);
    ASSERT_FALSE(minted);
    EXPECT_EQ(minted.error().kind(), CloudError::Kind::Server);
    EXPECT_NE(minted.error().cause(), nullptr) << "the reader's error travels whole";
  }
}

TEST_F(MintTokenTest, NoListenerIsANetworkError) {
  // The object stays in scope during the request, so the port is still the refusing one when the
  // client connects.
  net::testing::RefusingPort closed;
  auto minted = client("http://127.0.0.1:" + std::to_string(closed.port())).mint_token("a", "format", std::nullopt);
  ASSERT_FALSE(minted);
  EXPECT_EQ(minted.error().kind(), CloudError::Kind::Network);
  EXPECT_TRUE(minted.error().to_string().starts_with("Network error: ")) << minted.error().to_string();
}

TEST_F(MintTokenTest, ABearerNeverGoesOverPlainHttpToAnotherMachine) {
  for (const char* base : {"http://api.example.com", "http://10.0.0.1:8080", "http://127.0.0.1.example.com",
                           "http://localhost@evil.example"}) {
    SCOPED_TRACE(base);
    auto minted = client(base).mint_token("user-access", "format", std::nullopt);
    ASSERT_FALSE(minted);
    EXPECT_EQ(minted.error().kind(), CloudError::Kind::Network);
  }
  EXPECT_TRUE(backend_.requests().empty());
  // Loopback hosts are this machine: the local backend of a developer or a test.
  for (const char* url : {"http://127.0.0.1:1/x", "http://127.8.9.10/", "http://[::1]:80/", "http://LOCALHOST:3000",
                          "https://api.example.com"}) {
    // The accepted forms include other 127.x addresses, the IPv6 loopback and a host name in
    // capitals; https is accepted for a remote host.
    EXPECT_TRUE(net::may_send_credentials(url)) << url;
  }
  // A loopback host is not enough by itself: the scheme has to be right as well.
  EXPECT_FALSE(net::may_send_credentials("ftp://127.0.0.1/"));
  EXPECT_FALSE(net::may_send_credentials(""));
}

// Key and generation are both captured before the request and compared afterwards. No value means
// unchanged. The key alone would miss a sign-out followed by a sign-in to the same account, where
// only the generation differs.
TEST(EnsureAccountUnchanged, FailsWhenTheKeyOrOnlyTheGenerationMoved) {
  app::testing::FakeAccountSession session;
  session.switch_to("auth:i:u");
  const auto key = session.local_owner_key();
  const auto generation = session.session_generation();
  EXPECT_EQ(ensure_account_unchanged(session, key, generation), std::nullopt);
  EXPECT_EQ(ensure_account_unchanged(session, "auth:i:other", generation), CloudError::account_changed());
  session.switch_to("auth:i:u");  // signed out and in again to the same account
  const auto changed = ensure_account_unchanged(session, key, generation);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->to_string(), "Account changed while the request was in flight");
}

}  // namespace
}  // namespace orlix::cloud
