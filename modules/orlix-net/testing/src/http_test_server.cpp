#include "orlix/net/testing/http_test_server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

namespace orlix::net::testing {
namespace {

constexpr const char* kDefaultContentType = "text/plain";

class SinkChunkWriter final : public TestChunkWriter {
 public:
  explicit SinkChunkWriter(httplib::DataSink& sink) : sink_(sink) {}
  bool write(std::string_view chunk) override {
    written_ += chunk.size();
    return sink_.write(chunk.data(), chunk.size());
  }
  void drop() override { dropped_ = true; }

  std::uint64_t written() const { return written_; }
  bool dropped() const { return dropped_; }

 private:
  httplib::DataSink& sink_;
  std::uint64_t written_ = 0;
  bool dropped_ = false;
};

// Whether `path` matches `pattern` segment by segment, "*" standing for any one non-empty segment.
bool matches_pattern(std::string_view pattern, std::string_view path) {
  for (;;) {
    const auto pattern_end = pattern.find('/', 1);
    const auto path_end = path.find('/', 1);
    const std::string_view pattern_segment = pattern.substr(0, pattern_end);
    const std::string_view path_segment = path.substr(0, path_end);
    const bool any = pattern_segment == "/*" && path_segment.size() > 1;
    if (!any && pattern_segment != path_segment) return false;
    if (pattern_end == std::string_view::npos || path_end == std::string_view::npos) {
      return pattern_end == path_end;
    }
    pattern.remove_prefix(pattern_end);
    path.remove_prefix(path_end);
  }
}

RecordedHttpRequest record(const httplib::Request& request) {
  RecordedHttpRequest out{.method = request.method, .path = request.path, .target = request.target,
                          .body = request.body, .client_port = request.remote_port};
  const auto query = request.target.find('?');
  if (query != std::string::npos) out.query = request.target.substr(query + 1);
  for (const auto& [name, value] : request.headers) out.headers.push_back({name, value});
  for (const auto& [name, file] : request.files) {
    out.form.push_back({.name = file.name, .file_name = file.filename, .content_type = file.content_type,
                        .content = file.content});
  }
  return out;
}

// Status and headers go on the response; the content type, which httplib sets with the body, is returned.
std::string apply_head(const TestHttpReply& head, httplib::Response& response) {
  response.status = head.status;
  std::string content_type = kDefaultContentType;
  for (const auto& h : head.headers) {
    if (find_header({h}, "Content-Type")) {
      content_type = h.value;
    } else {
      response.set_header(h.name, h.value);
    }
  }
  return content_type;
}

// Without SO_REUSEPORT (httplib's default), so that a second server on a fixed port fails to bind instead of
// taking half of the first one's connections.
void exclusive_socket_options(int sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

}  // namespace

const TestTlsFiles& test_tls_files() {
  static const TestTlsFiles files{
      .ca_file = std::string(ORLIX_NET_TEST_TLS_DIR) + "/test-ca.pem",
      .certificate_file = std::string(ORLIX_NET_TEST_TLS_DIR) + "/test-server.pem",
      .key_file = std::string(ORLIX_NET_TEST_TLS_DIR) + "/test-server-key.pem",
  };
  return files;
}

struct HttpTestServer::Impl {
  struct Route {
    TestHttpReply head;                   // the whole reply of a plain route, status and headers of a streamed one
    HttpTestServer::Handler handler;      // set for a plain route
    HttpTestServer::StreamHandler stream;  // set for a streamed route
    std::optional<std::uint64_t> content_length;  // a streamed route's declared length; none: chunked
  };

  std::string bind_address;
  std::unique_ptr<httplib::Server> owned_server;
  httplib::Server& server;
  bool tls = false;
  int port = 0;
  std::thread listener;
  mutable std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Route> routes;
  std::vector<std::tuple<std::string, std::string, Route>> pattern_routes;  // method, pattern, route
  std::vector<RecordedHttpRequest> requests;
  std::list<TestGate> gates;

  Impl(std::string address, std::unique_ptr<httplib::Server> built, bool is_tls)
      : bind_address(std::move(address)), owned_server(std::move(built)), server(*owned_server), tls(is_tls) {
    // A reply goes out as its head and then its body. With Nagle's algorithm the body would wait for the
    // client's delayed acknowledgement of the head, some 40 ms a request on loopback, which no service's front
    // server makes its clients wait. Set before the listening socket is made: accepted sockets inherit it.
    server.set_tcp_nodelay(true);
  }

  // The exact route of the request, else the first matching pattern route. Called with `mutex` held.
  const Route* find_route(const RecordedHttpRequest& request) const {
    if (auto exact = routes.find({request.method, request.path}); exact != routes.end()) return &exact->second;
    for (const auto& [method, pattern, route] : pattern_routes) {
      if (method == request.method && matches_pattern(pattern, request.path)) return &route;
    }
    return nullptr;
  }

  void handle(const httplib::Request& request, httplib::Response& response) {
    auto recorded = record(request);
    Route route;
    {
      std::lock_guard lock(mutex);
      requests.push_back(recorded);
      const Route* found = find_route(recorded);
      if (found == nullptr) {
        response.status = 404;
        response.set_content("no route", kDefaultContentType);
        return;
      }
      route = *found;
    }
    if (route.handler) {
      const auto reply = route.handler(recorded);
      const auto content_type = apply_head(reply, response);
      response.set_content(reply.body, content_type.c_str());
      return;
    }
    const auto content_type = apply_head(route.head, response);
    if (route.content_length) {
      // httplib asks again while fewer bytes than declared went out; refusing then closes the connection.
      response.set_content_provider(
          static_cast<std::size_t>(*route.content_length), content_type,
          [stream = route.stream, recorded, ran = false](std::size_t, std::size_t, httplib::DataSink& sink) mutable {
            if (ran) return false;
            ran = true;
            SinkChunkWriter out(sink);
            stream(recorded, out);
            return !out.dropped();
          });
      return;
    }
    // Returning false without done() closes the connection before the last chunk.
    response.set_chunked_content_provider(
        content_type, [stream = route.stream, recorded](std::size_t, httplib::DataSink& sink) {
          SinkChunkWriter out(sink);
          stream(recorded, out);
          if (out.dropped()) return false;
          sink.done();
          return true;
        });
  }
};

HttpTestServer::HttpTestServer(std::string bind_address)
    : impl_(std::make_unique<Impl>(std::move(bind_address), std::make_unique<httplib::Server>(), false)) {
  impl_->port = impl_->server.bind_to_any_port(impl_->bind_address);
  if (impl_->port <= 0) throw std::runtime_error("HttpTestServer could not bind a loopback port");
  start();
}

HttpTestServer::HttpTestServer(std::string bind_address, TestTls tls)
    : impl_(std::make_unique<Impl>(std::move(bind_address),
                                   std::make_unique<httplib::SSLServer>(test_tls_files().certificate_file.c_str(),
                                                                        test_tls_files().key_file.c_str()),
                                   true)) {
  if (!impl_->server.is_valid()) throw std::runtime_error("HttpTestServer could not load the test certificate");
  impl_->server.set_socket_options(exclusive_socket_options);
  errno = 0;
  const bool bound = tls.port == 0 ? (impl_->port = impl_->server.bind_to_any_port(impl_->bind_address)) > 0
                                   : impl_->server.bind_to_port(impl_->bind_address, tls.port);
  if (!bound) {
    throw std::runtime_error("HttpTestServer could not bind " + impl_->bind_address + ":" +
                             std::to_string(tls.port) + ": " + std::strerror(errno));
  }
  if (tls.port != 0) impl_->port = tls.port;
  start();
}

void HttpTestServer::start() {
  auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) { impl->handle(req, res); };
  const std::string any = ".*";
  impl_->server.Get(any, handler);
  impl_->server.Post(any, handler);
  impl_->server.Put(any, handler);
  impl_->server.Patch(any, handler);
  impl_->server.Delete(any, handler);
  impl_->server.Options(any, handler);
  // As the services' own front servers do, a connection stays open for many requests, not httplib's five.
  impl_->server.set_keep_alive_max_count(1000);
  // The server's stop waits for every idle connection to reach this timeout (the client of a test usually
  // outlives its server): one second, not httplib's five, so each test's teardown is not five seconds long. A
  // client whose connection closed meanwhile opens a new one.
  impl_->server.set_keep_alive_timeout(1);
  impl_->listener = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
  // stop() only works once the listening loop runs; connections made before that wait in the backlog.
  while (!impl_->server.is_running()) std::this_thread::yield();
}

HttpTestServer::~HttpTestServer() {
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& gate : impl_->gates) gate.open();
  }
  impl_->server.stop();
  impl_->listener.join();
}

int HttpTestServer::port() const { return impl_->port; }

std::string HttpTestServer::url(std::string_view path_and_query) const {
  if (impl_->tls) {
    const std::string port = impl_->port == 443 ? "" : ":" + std::to_string(impl_->port);
    return "https://" + impl_->bind_address + port + std::string(path_and_query);
  }
  return "http://" + impl_->bind_address + ":" + std::to_string(impl_->port) + std::string(path_and_query);
}

void HttpTestServer::route(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] = Impl::Route{.handler = std::move(handler)};
}

void HttpTestServer::route_pattern(std::string method, std::string pattern, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->pattern_routes.emplace_back(std::move(method), std::move(pattern), Impl::Route{.handler = std::move(handler)});
}

void HttpTestServer::reply(std::string method, std::string path, TestHttpReply reply) {
  route(std::move(method), std::move(path), [reply = std::move(reply)](const RecordedHttpRequest&) { return reply; });
}

void HttpTestServer::stream(std::string method, std::string path, TestHttpReply head, StreamHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] =
      Impl::Route{.head = std::move(head), .stream = std::move(handler)};
}

void HttpTestServer::stream_sized(std::string method, std::string path, TestHttpReply head,
                                  std::uint64_t content_length, StreamHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes[{std::move(method), std::move(path)}] =
      Impl::Route{.head = std::move(head), .stream = std::move(handler), .content_length = content_length};
}

TestGate& HttpTestServer::make_gate() {
  std::lock_guard lock(impl_->mutex);
  return impl_->gates.emplace_back();
}

std::vector<RecordedHttpRequest> HttpTestServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace orlix::net::testing
