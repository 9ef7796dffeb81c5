/*
 * Exercises CurlHttpClient against HTTP servers on the loopback interface. A test registers routes
 * on the fixture's server, sends requests and then checks both the result and what the server
 * recorded. Any HTTP status counts as a response, while failed transfers are errors told apart by
 * kind and by the cause they carry. Tests about timeouts, cancellation, streaming and connection
 * reuse hold the server at gates, so that the order of events is forced and not left to chance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "orlix/net/cancellation.h"
#include "orlix/net/connection_failure.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/testing/http_test_server.h"
#include "orlix/net/testing/refusing_port.h"

namespace orlix::net {
namespace {

using testing::HttpTestServer;
using testing::RecordedHttpRequest;
using testing::TestChunkWriter;
using testing::TestHttpReply;

// Long enough never to expire on a loaded machine; a test that hangs on a broken cancellation fails
// with a timeout instead of hanging the suite.
constexpr std::chrono::milliseconds kSafetyTimeout{20'000};

class CurlHttpClientTest : public ::testing::Test {
 protected:
  // Declared before client_, so the client and the connections it keeps are gone before the server
  // is destroyed.
  HttpTestServer server_;
  CurlHttpClient client_{{.user_agent = "OrlixTest/1"}};
};

TEST_F(CurlHttpClientTest, SendsMethodHeadersAndBodyAndReturnsTheReply) {
  const struct {
    HttpMethod method;
    const char* name;
    std::string body;
  } cases[] = {
      {HttpMethod::Get, "GET", ""},
      {HttpMethod::Post, "POST", R"({"q":"hello"})"},
      {HttpMethod::Put, "PUT", "replacement"},
      {HttpMethod::Patch, "PATCH", "change"},
      {HttpMethod::Delete, "DELETE", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Registered again in each round because a route belongs to one method. The reply repeats the
    // request body behind "got:", so a GET, which has none, returns just "got:".
    server_.route(c.name, "/v1/items", [](const RecordedHttpRequest& r) {
      return TestHttpReply{.status = 201, .headers = {{"X-Reply", "yes"}, {"Content-Type", "application/json"}},
                           .body = "got:" + r.body};
    });
    // The server keeps the requests of earlier rounds, so the test compares counts: in the PUT
    // round the log grows from 2 to 3.
    const auto before = server_.requests().size();
    auto response = client_.send({.method = c.method,
                                  .url = server_.url("/v1/items?page=2"),
                                  .headers = {{"Authorization", "Bearer t0k"}, {"Content-Type", "application/json"}},
                                  .body = c.body});
    ASSERT_TRUE(response) << response.error().to_string();
    EXPECT_EQ(response->status, 201);
    EXPECT_EQ(response->body, "got:" + c.body);
    // Asks for "x-reply" where the server sent "X-Reply": header names are matched without regard
    // to case.
    EXPECT_EQ(find_header(response->headers, "x-reply"), "yes");
    EXPECT_EQ(find_header(response->headers, "Content-Type"), "application/json");

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), before + 1);
    const auto& seen = requests.back();
    EXPECT_EQ(seen.method, c.name);
    EXPECT_EQ(seen.path, "/v1/items");
    EXPECT_EQ(seen.query, "page=2");
    EXPECT_EQ(seen.body, c.body);
    EXPECT_EQ(find_header(seen.headers, "Authorization"), "Bearer t0k");
    EXPECT_EQ(find_header(seen.headers, "User-Agent"), "OrlixTest/1");
    // libcurl can add an "Expect: 100-continue" header of its own to a request with a body, which
    // makes the client wait for an interim reply. None may reach the server.
    EXPECT_EQ(find_header(seen.headers, "Expect"), std::nullopt);
  }
}

TEST_F(CurlHttpClientTest, SendsABodyWithoutContentTypeAsGiven) {
  server_.reply("POST", "/raw", {});
  ASSERT_TRUE(client_.send({.method = HttpMethod::Post, .url = server_.url("/raw"), .body = "a=1"}));
  const auto seen = server_.requests().back();
  EXPECT_EQ(seen.body, "a=1");
  // For a POST, libcurl by default adds the form content type, which "a=1" would even fit. The
  // client must not let it claim a type that the caller did not give.
  EXPECT_EQ(find_header(seen.headers, "Content-Type"), std::nullopt);
}

TEST_F(CurlHttpClientTest, ErrorStatusesAreResponses) {
  for (int status : {301, 400, 401, 404, 429, 500, 503}) {
    SCOPED_TRACE(status);
    server_.reply("GET", "/status", {.status = status, .body = "body of " + std::to_string(status)});
    // Uses a client that may follow no redirect. The 301 is registered without a Location header,
    // so it has no target either and has to come back as it is.
    auto response = CurlHttpClient({.max_redirects = 0}).send({.url = server_.url("/status")});
    ASSERT_TRUE(response) << response.error().to_string();
    EXPECT_EQ(response->status, status);
    EXPECT_EQ(response->body, "body of " + std::to_string(status));
  }
}

TEST_F(CurlHttpClientTest, FollowsRedirectsAndReturnsTheFinalResponse) {
  // X-Hop marks the redirect's own headers. The final response must hold those of the last reply
  // alone, so X-Hop may not turn up in it.
  server_.reply("GET", "/old", {.status = 302, .headers = {{"Location", "/new"}, {"X-Hop", "1"}}});
  server_.reply("GET", "/new", {.headers = {{"X-Final", "1"}}, .body = "moved here"});
  auto response = client_.send({.url = server_.url("/old")});
  ASSERT_TRUE(response) << response.error().to_string();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "moved here");
  EXPECT_EQ(find_header(response->headers, "X-Final"), "1");
  EXPECT_EQ(find_header(response->headers, "X-Hop"), std::nullopt);
  // One entry per call of on_head: a client that reported each hop would leave {302, 200} here.
  std::vector<int> heads;
  auto streamed =
      client_.send_streamed({.url = server_.url("/old")}, {.on_head = [&](const HttpResponse& head) {
                              heads.push_back(head.status);
                            }});
  ASSERT_TRUE(streamed) << streamed.error().to_string();
  EXPECT_EQ(heads, std::vector<int>{200}) << "the redirect's own head is not the reply's";
}

TEST_F(CurlHttpClientTest, WithoutFollowingARedirectIsTheReply) {
  server_.reply("GET", "/old", {.status = 302, .headers = {{"Location", "/new"}}});
  server_.reply("GET", "/new", {.body = "moved here"});
  // This switch belongs to a single request, whereas max_redirects is set on the whole client.
  auto response = client_.send({.url = server_.url("/old"), .follow_redirects = false});
  ASSERT_TRUE(response) << response.error().to_string();
  EXPECT_EQ(response->status, 302);
  EXPECT_EQ(server_.requests().size(), 1u) << "the target is never requested";
}

// Failures to set up a connection are told apart from failures of a connection that was made.
TEST_F(CurlHttpClientTest, ConnectionFailuresAreMarked) {
  testing::RefusingPort closed;
  auto refused = client_.send({.url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/"});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(is_connection_failure(refused.error())) << refused.error().to_string();
  server_.reply("GET", "/", {.body = "plain"});
  // The TCP connect succeeds here and the TLS handshake fails. That still counts as a failure to
  // set up the connection, because no request could be sent over it.
  auto tls = client_.send({.url = "https://127.0.0.1:" + std::to_string(server_.port()) + "/"});
  ASSERT_FALSE(tls);
  EXPECT_TRUE(is_connection_failure(tls.error())) << tls.error().to_string();
  // Declares 100 bytes, writes 4 and drops the connection. The request had reached the server by
  // then, so the error must not carry the mark of a failed connect.
  server_.stream_sized("GET", "/short", {}, 100, [](const RecordedHttpRequest&, TestChunkWriter& out) {
    out.write("half");
    out.drop();
  });
  auto dropped = client_.send({.url = server_.url("/short")});
  ASSERT_FALSE(dropped);
  EXPECT_FALSE(is_connection_failure(dropped.error())) << dropped.error().to_string();
  EXPECT_FALSE(is_connection_failure(cancelled_error()));
}

// A cancellation and a failed connection are told by the cause the error carries, not by its words: an error
// that only reads the same is neither, and each displays exactly as before.
TEST(NetworkCauses, AreToldByTheCauseNotTheText) {
  EXPECT_TRUE(is_cancellation(cancelled_error()));
  EXPECT_EQ(cancelled_error().to_string(), "Network error: Cancelled");
  // Reads exactly like cancelled_error(), yet lacks its cause.
  EXPECT_FALSE(is_cancellation(error::Error::network("Cancelled")));
  const auto failed = connection_failed_error("Couldn't resolve host name");
  EXPECT_TRUE(is_connection_failure(failed));
  // The detail is put behind "could not connect: ", and to_string() adds the kind in front of
  // that.
  EXPECT_EQ(failed.to_string(), "Network error: could not connect: Couldn't resolve host name");
  EXPECT_FALSE(is_connection_failure(error::Error::network("could not connect: Couldn't resolve host name")));
  EXPECT_TRUE(is_cancellation(error::to_text_copy(cancelled_error()))) << "a copy keeps the cause";
}

// With a proxy named in the environment, an address on this machine is still reached directly: the proxy would
// otherwise be the real peer of a plain-http exchange and read its bearer token.
TEST_F(CurlHttpClientTest, ALoopbackAddressNeverGoesThroughAProxy) {
  // The proxy is itself a recording test server, so a request that went through it would show up
  // in its log.
  HttpTestServer proxy("127.0.0.2");
  server_.route("GET", "/v1/me", [](const RecordedHttpRequest&) { return TestHttpReply{.body = "direct"}; });
  // The environment belongs to the whole process, so the variables are removed in a destructor,
  // which also runs when a failed ASSERT leaves the test early.
  struct ProxyEnvironment {
    explicit ProxyEnvironment(const std::string& proxy) {
      for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::setenv(name, proxy.c_str(), 1);
      // A no_proxy entry for this machine would give a direct connection by itself and hide a
      // client that does not bypass the proxy.
      for (const char* name : {"no_proxy", "NO_PROXY"}) ::unsetenv(name);
    }
    ~ProxyEnvironment() {
      for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    }
  } environment(proxy.url(""));
  auto response = client_.send({.url = server_.url("/v1/me"), .headers = {{"Authorization", "Bearer t0k"}}});
  ASSERT_TRUE(response) << response.error().to_string();
  EXPECT_EQ(response->body, "direct");
  EXPECT_TRUE(proxy.requests().empty()) << "the proxy saw the exchange";
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(CurlHttpClientTest, ConnectionRefusedIsANetworkError) {
  testing::RefusingPort closed;
  auto response = client_.send({.url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/x?key=secret"});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind(), error::ErrorKind::Network);
  EXPECT_FALSE(is_cancellation(response.error()));
  const auto text = response.error().to_string();
  // The error names the method and the address up to the path, but not the query, since a key may
  // be passed there.
  EXPECT_NE(text.find("GET http://127.0.0.1:" + std::to_string(closed.port()) + "/x"), std::string::npos) << text;
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
}

TEST_F(CurlHttpClientTest, TlsToAPlainServerIsANetworkError) {
  server_.reply("GET", "/", {.body = "plain"});
  auto response = client_.send({.url = "https://127.0.0.1:" + std::to_string(server_.port()) + "/"});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind(), error::ErrorKind::Network);
}

TEST_F(CurlHttpClientTest, RefusesWhatItCannotSendSafely) {
  // The first three fail on their address and the others on a header. libcurl can read ftp and
  // file addresses and guesses a scheme where none is given, so the client has to check for
  // itself. "X-A: B" as a name would go out as a header X-A whose value starts with "B".
  const struct {
    const char* name;
    HttpRequest request;
  } cases[] = {
      {"not_http", {.url = "ftp://127.0.0.1/file"}},
      {"local_file", {.url = "file:///etc/passwd"}},
      {"no_scheme", {.url = "127.0.0.1/x"}},
      {"line_break_in_value", {.url = server_.url("/x"), .headers = {{"X-Token", "a\r\nX-Injected: 1"}}}},
      {"line_break_in_name", {.url = server_.url("/x"), .headers = {{"X-A\nB", "1"}}}},
      {"colon_in_name", {.url = server_.url("/x"), .headers = {{"X-A: B", "1"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto response = client_.send(c.request);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind(), error::ErrorKind::Validation);
  }
  // The header cases point at this running server, so an empty log shows that they were refused
  // before anything was sent.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(CurlHttpClientTest, TimeoutWhileTheServerHoldsTheReply) {
  auto& gate = server_.make_gate();
  server_.route("GET", "/slow", [&gate](const RecordedHttpRequest&) {
    gate.wait();
    return TestHttpReply{.body = "late"};
  });
  // Each row sets one limit and leaves the other at zero, so the two are tested separately: 200 ms
  // for the whole exchange, then one second without any data.
  const struct {
    const char* name;
    std::chrono::milliseconds timeout;
    std::chrono::seconds idle_timeout;
  } cases[] = {
      {"whole_exchange", std::chrono::milliseconds(200), std::chrono::seconds(0)},
      {"nothing_arrives", std::chrono::milliseconds(0), std::chrono::seconds(1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto response =
        client_.send({.url = server_.url("/slow"), .timeout = c.timeout, .idle_timeout = c.idle_timeout});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind(), error::ErrorKind::Timeout) << response.error().to_string();
  }
  // One call releases the handlers of both rounds, because a gate stays open once it has been
  // opened.
  gate.open();
}

// The server writes a first piece, then waits at the gate, and the stop is requested from there.
// The call runs on a second thread because it blocks until it is cancelled.
TEST_F(CurlHttpClientTest, StopTokenCancelsMidReply) {
  auto& gate = server_.make_gate();
  server_.stream("GET", "/answer", {}, [&gate](const RecordedHttpRequest&, TestChunkWriter& out) {
    out.write("first ");
    gate.wait();
    out.write("rest");
  });
  std::stop_source stop;
  std::string received;
  auto call = std::async(std::launch::async, [&] {
    return client_.send_streamed({.url = server_.url("/answer"), .timeout = kSafetyTimeout},
                                 {.on_chunk = [&](std::string_view chunk) { received += chunk; }}, stop.get_token());
  });
  // The handler reaches the gate after its first write, so the reply has begun when the stop is
  // requested.
  gate.wait_reached();
  stop.request_stop();
  auto response = call.get();
  // Opened only once the call has ended, so "rest" cannot have been delivered. Whether "first "
  // arrived before the stop depends on timing, so the test makes no claim about it.
  gate.open();
  ASSERT_FALSE(response);
  EXPECT_TRUE(is_cancellation(response.error())) << response.error().to_string();
  EXPECT_EQ(response.error().to_string(), "Network error: Cancelled");
  EXPECT_EQ(received.find("rest"), std::string::npos);
}

TEST_F(CurlHttpClientTest, AStoppedTokenSendsNothing) {
  server_.reply("GET", "/x", {});
  std::stop_source stop;
  // Stopped before the call begins, so the client has to look at the token before it sends
  // anything and not just while it waits.
  stop.request_stop();
  auto response = client_.send({.url = server_.url("/x")}, stop.get_token());
  ASSERT_FALSE(response);
  EXPECT_TRUE(is_cancellation(response.error()));
  EXPECT_TRUE(server_.requests().empty());
}

// Each piece is written only after the client has seen the one before, so the test passes only if
// chunks are delivered as they arrive rather than once the reply is complete.
TEST_F(CurlHttpClientTest, StreamedChunksArriveInOrderAsTheyAreWritten) {
  const std::vector<std::string> pieces = {"data: one\n\n", "data: two\n\n", "data: three\n\n"};
  std::vector<testing::TestGate*> seen_by_client;
  // One gate fewer than there are pieces: three pieces need two gates, since nothing is held back
  // after the last one.
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) seen_by_client.push_back(&server_.make_gate());
  server_.stream("POST", "/stream", {.headers = {{"Content-Type", "text/event-stream"}}},
                 [&](const RecordedHttpRequest&, TestChunkWriter& out) {
                   for (std::size_t i = 0; i < pieces.size(); ++i) {
                     out.write(pieces[i]);
                     if (i < seen_by_client.size()) seen_by_client[i]->wait();
                   }
                 });
  std::string received;
  std::size_t pieces_seen = 0;
  int heads = 0;
  auto response = client_.send_streamed(
      {.method = HttpMethod::Post, .url = server_.url("/stream"), .body = "{}", .timeout = kSafetyTimeout},
      {.on_head =
           [&](const HttpResponse& head) {
             ++heads;
             EXPECT_EQ(head.status, 200);
             EXPECT_EQ(find_header(head.headers, "Content-Type"), "text/event-stream");
             // The head must come before the first chunk, so nothing may have been received yet.
             EXPECT_TRUE(received.empty());
           },
       .on_chunk =
           [&](std::string_view chunk) {
             received += chunk;
             std::string expected;
             // A chunk need not match a piece, as a write may arrive split up. So the received
             // text is compared with all pieces up to the current one, and a partly received piece
             // opens nothing.
             for (std::size_t i = 0; i <= pieces_seen && i < pieces.size(); ++i) expected += pieces[i];
             // With pieces_seen at 0, expected is the first piece. Once received equals it, gate 0
             // opens, pieces_seen becomes 1 and expected grows by the second piece, which ends the
             // loop until more arrives. At 2 there is no gate left, and the third piece is simply
             // collected.
             while (pieces_seen < seen_by_client.size() && received == expected) {
               seen_by_client[pieces_seen++]->open();
               expected += pieces[pieces_seen];
             }
           }},
      {});
  ASSERT_TRUE(response) << response.error().to_string();
  EXPECT_EQ(response->status, 200);
  // The body went to on_chunk, so the returned response carries none.
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(received, pieces[0] + pieces[1] + pieces[2]);
}

// The head reaches the sink as soon as the header block ends, so a reply that declares a body and then sends
// nothing can still be judged, and stopped, by its head.
TEST_F(CurlHttpClientTest, TheHeadArrivesBeforeAnyBodyByte) {
  testing::TestGate& never = server_.make_gate();
  // Declares a body of 40,000,000 bytes but writes none of it, so a client that held the head back
  // until the first body byte would never call on_head.
  server_.stream_sized("GET", "/silent", {.headers = {{"X-Size", "large"}}}, 40'000'000,
                       [&](const RecordedHttpRequest&, TestChunkWriter&) { never.wait(); });
  std::stop_source stop;
  std::string seen;
  auto response = client_.send_streamed(
      {.url = server_.url("/silent"), .timeout = kSafetyTimeout},
      {.on_head =
           [&](const HttpResponse& head) {
             seen = std::to_string(head.status) + " " + std::string(find_header(head.headers, "X-Size").value_or("")) +
                    " " + std::string(find_header(head.headers, "Content-Length").value_or(""));
             // Requested from inside the callback, so the client has to notice the stop during the
             // same exchange, while it is still waiting for the body.
             stop.request_stop();
           },
       .on_chunk = [&](std::string_view) { seen += " and a body"; }},
      stop.get_token());
  ASSERT_FALSE(response);
  EXPECT_TRUE(is_cancellation(response.error())) << response.error().to_string();
  // Status, X-Size and Content-Length in that order. A delivered chunk would have added " and a
  // body".
  EXPECT_EQ(seen, "200 large 40000000");
}

TEST_F(CurlHttpClientTest, AnEmptyBodyStillDeliversTheHead) {
  // A 204 has no body, so on_head must not depend on a first chunk to trigger it.
  server_.reply("GET", "/empty", {.status = 204});
  int status = 0;
  auto response = client_.send_streamed({.url = server_.url("/empty")},
                                        {.on_head = [&](const HttpResponse& head) { status = head.status; }});
  ASSERT_TRUE(response) << response.error().to_string();
  EXPECT_EQ(status, 204);
}

TEST_F(CurlHttpClientTest, ServesSeveralThreadsAtOnce) {
  // Echoes the query, so each reply can be matched to the call that asked for it.
  server_.route("GET", "/n", [](const RecordedHttpRequest& r) { return TestHttpReply{.body = r.query}; });
  std::vector<std::future<Result<HttpResponse>>> calls;
  for (int i = 0; i < 4; ++i) {
    // All four threads share the one client. Call i asks for "/n?i" and must get "i" back, so
    // replies or state mixed up between threads would show.
    calls.push_back(std::async(std::launch::async, [this, i] {
      return client_.send({.url = server_.url("/n?" + std::to_string(i))});
    }));
  }
  for (int i = 0; i < 4; ++i) {
    auto response = calls[i].get();
    ASSERT_TRUE(response) << response.error().to_string();
    EXPECT_EQ(response->body, std::to_string(i));
  }
}

// Calls one after another go over one kept-alive connection, also after a call that failed with a status or
// was refused by the server's closing; calls at the same time each have their own, and come back to them.
TEST_F(CurlHttpClientTest, CallsInTurnShareOneConnection) {
  server_.route("GET", "/n", [](const RecordedHttpRequest& r) { return TestHttpReply{.body = r.query}; });
  server_.reply("GET", "/missing", {.status = 404, .body = "no"});
  server_.reply("GET", "/closing", {.status = 200, .headers = {{"Connection", "close"}}, .body = "bye"});
  // The client's port identifies its connection: consecutive requests from the same port came over
  // the same TCP connection.
  const auto port_of_last = [&] { return server_.requests().back().client_port; };
  const auto get = [&](const std::string& path) {
    auto response = client_.send({.url = server_.url(path)});
    EXPECT_TRUE(response) << response.error().to_string();
    // 0 stands for a failed call, which matches none of the statuses expected below.
    return response ? response->status : 0;
  };
  ASSERT_EQ(get("/n?1"), 200);
  const int first = port_of_last();
  EXPECT_NE(first, 0);
  EXPECT_EQ(get("/missing"), 404);
  EXPECT_EQ(port_of_last(), first) << "an error status keeps the connection";
  EXPECT_EQ(get("/n?2"), 200);
  EXPECT_EQ(port_of_last(), first);
  // This reply still travels over the first connection. The server closes it afterwards, so it is
  // the next call that needs a new one.
  EXPECT_EQ(get("/closing"), 200);
  EXPECT_EQ(port_of_last(), first);
  EXPECT_EQ(get("/n?3"), 200);
  EXPECT_NE(port_of_last(), first) << "a connection the server closed is replaced";

  auto& gate = server_.make_gate();
  server_.route("GET", "/held", [&gate](const RecordedHttpRequest&) {
    gate.wait();
    return TestHttpReply{.body = "held"};
  });
  auto held = std::async(std::launch::async, [this] { return client_.send({.url = server_.url("/held")}); });
  // Makes sure that the held call occupies its connection before the next one starts; otherwise
  // the two could run in turn and share it.
  gate.wait_reached();
  EXPECT_EQ(get("/n?4"), 200);
  const int beside = port_of_last();
  gate.open();
  auto released = held.get();
  ASSERT_TRUE(released) << released.error().to_string();
  std::set<int> ports;
  // The held request is looked up by its path, because the call made beside it was recorded later
  // and is the last in the log.
  for (const auto& r : server_.requests()) {
    if (r.path == "/held") ports.insert(r.client_port);
  }
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_NE(*ports.begin(), beside) << "a call made while another is out has a connection of its own";
}

// A file of `size` bytes in the system's temporary folder, removed with the object.
class TempFile {
 public:
  // The process id and a counter go into the name, so test processes running side by side, and
  // several files within one, do not collide.
  explicit TempFile(std::size_t size)
      : path_(std::filesystem::temp_directory_path() /
              ("orlix-net-form-" + std::to_string(::getpid()) + "-" + std::to_string(next_++) + ".bin")) {
    content_.resize(size);
    // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern as it goes on. Byte 0 is 0,
    // while byte 256 is (1792 + 1) & 0xFF = 1. A block that is lost, repeated or out of place
    // therefore changes the content.
    for (std::size_t i = 0; i < size; ++i) content_[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the object is used.
    std::ofstream(path_, std::ios::binary).write(content_.data(), static_cast<std::streamsize>(size));
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }
  const std::string& content() const { return content_; }

 private:
  static inline int next_ = 0;
  std::filesystem::path path_;
  std::string content_;
};

TEST_F(CurlHttpClientTest, SendsAMultipartFormWithAFileStreamedFromDisk) {
  server_.reply("POST", "/upload", {.body = "stored"});
  // 3,145,745 bytes: too much for a single small buffer, and the extra 17 leave an uneven last
  // piece.
  const TempFile audio(3 * 1024 * 1024 + 17);
  auto response = client_.send({.method = HttpMethod::Post,
                                .url = server_.url("/upload"),
                                .headers = {{"X-Idempotency-Key", "k"}},
                                .form = {{.name = "audio",
                                          .file = audio.path(),
                                          .file_size = audio.content().size(),
                                          .file_name = "take 1.ogg",
                                          .content_type = "audio/ogg"},
                                         {.name = "language", .value = ""},
                                         {.name = "vocabulary", .value = R"(["Orlix"])"}},
                                .timeout = kSafetyTimeout});
  ASSERT_TRUE(response) << response.error().to_string();
  EXPECT_EQ(response->body, "stored");

  const auto request = server_.requests().at(0);
  // The caller gave no Content-Type; the client supplies it for the form. Only the start is
  // compared because the boundary is not fixed.
  EXPECT_TRUE(find_header(request.headers, "Content-Type")->starts_with("multipart/form-data; boundary="));
  ASSERT_EQ(request.form.size(), 3u);
  const auto* file = request.form_part("audio");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->file_name, "take 1.ogg");
  EXPECT_EQ(file->content_type, "audio/ogg");
  // Compared with == inside EXPECT_TRUE, so a mismatch prints the received size and not megabytes
  // of binary data.
  EXPECT_TRUE(file->content == audio.content()) << file->content.size();
  // An empty value must still arrive as a part of its own and not be left out.
  EXPECT_EQ(request.form_part("language")->content, "");
  EXPECT_EQ(request.form_part("language")->file_name, "");
  EXPECT_EQ(request.form_part("vocabulary")->content, R"(["Orlix"])");
}

TEST_F(CurlHttpClientTest, AFilePartWithoutATypeGoesWithoutOne) {
  server_.reply("POST", "/upload", {});
  const TempFile flac(100);
  auto response = client_.send({.method = HttpMethod::Post,
                                .url = server_.url("/upload"),
                                .form = {{.name = "audio", .file = flac.path(), .file_size = 100,
                                          .file_name = "a.flac"}}});
  ASSERT_TRUE(response) << response.error().to_string();
  const auto request = server_.requests().at(0);
  const auto* part = request.form_part("audio");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->file_name, "a.flac");
  // libcurl can guess a type from a file name. Where the caller gives none, the part has to go out
  // without one.
  EXPECT_EQ(part->content_type, "");
  EXPECT_EQ(part->content, flac.content());
}

TEST_F(CurlHttpClientTest, AFilePartThatCannotBeSentInFullFailsTheCall) {
  server_.reply("POST", "/upload", {});
  const TempFile short_file(10);
  // The second case declares 4096 bytes for a file of 10, so reading ends 4086 bytes early. The
  // call has to fail then, as the server was promised the full length.
  const struct {
    const char* name;
    std::filesystem::path path;
    std::uint64_t declared;
    const char* text;
  } cases[] = {
      {"missing file", short_file.path().string() + ".gone", 10, "Could not open"},
      {"shorter than declared", short_file.path(), 4096, "ended before its declared length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto response = client_.send({.method = HttpMethod::Post,
                                  .url = server_.url("/upload"),
                                  .form = {{.name = "audio", .file = c.path, .file_size = c.declared}},
                                  .timeout = kSafetyTimeout});
    ASSERT_FALSE(response);
    // Checks for the text of the particular cause, so that a timeout or some other failure does
    // not pass for the expected one.
    EXPECT_NE(response.error().to_string().find(c.text), std::string::npos) << response.error().to_string();
  }
}

}  // namespace
}  // namespace orlix::net
