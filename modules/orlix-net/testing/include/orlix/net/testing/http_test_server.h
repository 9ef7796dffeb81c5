// A real HTTP server on 127.0.0.1 at a port of the system's choosing, for tests and for the service fakes
// built on it (one shared fake per service). Routes are exact method and path, or a path pattern; the server records every
// request it receives. Handlers run on the server's own threads, several at once.
//   HttpTestServer server;
//   server.reply("GET", "/feed.json", {.body = R"({"version":"1.0.0"})"});
//   server.route("POST", "/v1/ask", [](const RecordedHttpRequest& r) { return TestHttpReply{.body = r.body}; });
//   server.stream("GET", "/events", {}, [&](const RecordedHttpRequest&, TestChunkWriter& out) {
//     out.write("data: 1\n\n");  gate.wait();  out.write("data: 2\n\n");
//   });
//   client.send({.url = server.url("/feed.json")});
// A request without a route gets 404 with the body "no route". `bind_address` picks the loopback address the
// server listens on (127.0.0.2 for a backend that must not look local by name). The destructor opens every gate made by
// make_gate() and waits for handlers still running.
// In TLS mode the server speaks https on a fixed port (443 unless told otherwise) with the certificate of
// test_tls_files(), signed by the test authority whose file clients must trust; binding a port below 1024 needs
// root, and a port another server holds is refused rather than shared:
//   HttpTestServer store("127.0.0.3", TestTls{});   // throws std::runtime_error saying why it could not bind
//   store.url("/k?x=1") == "https://127.0.0.3/k?x=1";
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/net/http_message.h"
#include "orlix/net/testing/test_gate.h"

namespace orlix::net::testing {

// One part of a multipart/form-data request as it arrived.
struct RecordedFormPart {
  std::string name;
  std::string file_name;     // empty when the part had no filename
  std::string content_type;  // empty when the part had no Content-Type
  std::string content;
};

struct RecordedHttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // without the query
  std::string query;   // the raw text after '?', empty without one
  std::string target;  // the request target exactly as sent, path still percent-encoded
  HttpHeaders headers;
  std::string body;    // empty for a multipart form, whose parts are in `form`
  std::vector<RecordedFormPart> form;  // by name (the server does not keep the order sent)
  int client_port = 0;  // the client's end of the connection: requests sent on one connection share it

  // The form part called `name`, or null.
  const RecordedFormPart* form_part(std::string_view name) const {
    for (const auto& part : form) {
      if (part.name == name) return &part;
    }
    return nullptr;
  }
};

struct TestHttpReply {
  int status = 200;
  HttpHeaders headers;  // a Content-Type among them replaces the default "text/plain"
  std::string body;
};

// Writes one piece of a streamed reply to the socket before returning. False once the client is gone.
class TestChunkWriter {
 public:
  virtual ~TestChunkWriter() = default;
  virtual bool write(std::string_view chunk) = 0;
  // Ends the reply by closing the connection once the handler returns, without finishing the body: the
  // client sees the transfer break off.
  virtual void drop() = 0;
};

// The checked-in test authority and the server certificate it signed for 127.0.0.3 to 127.0.0.10 (made by
// testing/tls/make_test_certificates.sh).
struct TestTlsFiles {
  std::string ca_file;
  std::string certificate_file;
  std::string key_file;
};
const TestTlsFiles& test_tls_files();

struct TestTls {
  int port = 443;  // 0: a port of the system's choosing
};

class HttpTestServer {
 public:
  using Handler = std::function<TestHttpReply(const RecordedHttpRequest& request)>;
  // Writes the body of a streamed (chunked) reply; the reply ends when it returns.
  using StreamHandler = std::function<void(const RecordedHttpRequest& request, TestChunkWriter& out)>;

  explicit HttpTestServer(std::string bind_address = "127.0.0.1");
  HttpTestServer(std::string bind_address, TestTls tls);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const;
  // "http://<bind address>:<port>" followed by `path_and_query`; in TLS mode "https://", and no port when it
  // is 443.
  std::string url(std::string_view path_and_query) const;

  // Adds or replaces the route for `method` and `path`. Safe while the server runs.
  void route(std::string method, std::string path, Handler handler);
  // A route for every path that matches `pattern` segment by segment, a "*" segment matching any one
  // non-empty segment ("/api/v1/sync/devices/*"); tried in the order added, after the exact routes.
  void route_pattern(std::string method, std::string pattern, Handler handler);
  // A route that always gives `reply`.
  void reply(std::string method, std::string path, TestHttpReply reply);
  // A route whose reply has `status` and `headers` and a body written piece by piece by `handler`.
  void stream(std::string method, std::string path, TestHttpReply head, StreamHandler handler);
  // As stream(), but the reply declares "Content-Length: `content_length`" instead of chunked encoding. When
  // the handler writes fewer bytes, the connection closes short of that length.
  void stream_sized(std::string method, std::string path, TestHttpReply head, std::uint64_t content_length,
                    StreamHandler handler);

  // A gate owned by the server, opened at the latest by its destructor.
  TestGate& make_gate();

  // Every request received so far, in order of arrival.
  std::vector<RecordedHttpRequest> requests() const;

 private:
  struct Impl;
  void start();
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlix::net::testing
