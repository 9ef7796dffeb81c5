/*
 * Runs a scripted WebSocket server on a loopback port. One thread accepts sockets and gives each
 * its own Connection and thread, which answers the handshake, runs the script and closes what the
 * script left open. Messages, handshakes and the queued refusals and holds live in Impl under one
 * mutex, so a test can queue behaviour and read records while connections run. The destructor has
 * to wake the blocked threads before it joins them.
 */
#include "orlix/net/testing/web_socket_test_server.h"

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace orlix::net::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
// The I/O context's own executor instead of the type-erased default, and no compression: both keep this
// file quick to build.
using IoExecutor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, IoExecutor>;
using Acceptor = asio::basic_socket_acceptor<tcp, IoExecutor>;

// Wakes a thread blocked on `fd` in accept or read; closing the socket under it instead would race.
void interrupt(int fd) { ::shutdown(fd, SHUT_RDWR); }

}  // namespace

struct WebSocketTestServer::Impl {
  class Connection;

  // Nothing runs this context: the socket operations here are synchronous, and it only supplies
  // their executor.
  asio::io_context context;
  Acceptor acceptor{context.get_executor()};
  WebSocketScript script;
  std::thread accept_thread;

  mutable std::mutex mutex;
  mutable std::condition_variable received_changed;
  bool stopping = false;
  std::vector<WebSocketMessage> received;
  std::vector<RecordedHandshake> handshakes;
  std::deque<int> refusals;  // of the next handshakes, in order
  std::deque<TestGate*> holds;  // of the next handshakes, in order; each one of `gates`
  // A list, because holds and callers keep the address of a gate and later insertions must not
  // move it.
  std::list<TestGate> gates;
  // Entries stay until the server goes, so the reference a serving thread holds and the handles
  // the destructor interrupts remain valid.
  std::list<std::unique_ptr<Connection>> connections;
  std::vector<std::thread> connection_threads;

  void record(const WebSocketMessage& message) {
    {
      std::lock_guard lock(mutex);
      received.push_back(message);
    }
    received_changed.notify_all();
  }

  void accept_loop();
  void serve(Connection& connection);
};

class WebSocketTestServer::Impl::Connection final : public WebSocketTestConnection {
 public:
  Connection(Socket socket, Impl& server) : server_(server), ws_(std::move(socket)) {}

  int native_handle() { return ws_.next_layer().native_handle(); }

  // Reads the upgrade request, records it and accepts it. False when the client went away first.
  bool handshake() {
    beast::error_code ec;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::read(ws_.next_layer(), buffer, request, ec);
    if (ec) return false;
    target_ = std::string(request.target());
    for (const auto& field : request) headers_.push_back({std::string(field.name_string()), std::string(field.value())});
    std::optional<int> refusal;
    TestGate* hold = nullptr;
    {
      // One lock covers the record and both queues, so the order of records matches the order in
      // which refusals and holds are used up. With refusals {401, 0}, the first handshake gets
      // 401, the second is dropped and the third is accepted.
      std::lock_guard lock(server_.mutex);
      server_.handshakes.push_back({target_, headers_});
      if (!server_.refusals.empty()) {
        refusal = server_.refusals.front();
        server_.refusals.pop_front();
      }
      if (!server_.holds.empty()) {
        hold = server_.holds.front();
        server_.holds.pop_front();
      }
    }
    // Waits outside the lock, as other connections and the test need the mutex meanwhile. The
    // handshake is already recorded by now. One that is both held and refused gets its refusal
    // after the gate opens.
    if (hold != nullptr) hold->wait();
    if (refusal) {
      refuse(request, *refusal);
      return false;
    }
    ws_.accept(request, ec);
    if (ec) return false;
    // Beast handles pings inside read and does not return them as messages, so this callback is
    // what puts them into the record, in order with the messages around them. It runs while
    // receive is reading.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::ping) {
        server_.record({.kind = WebSocketMessageKind::Ping, .data = std::string(payload)});
      }
    });
    return true;
  }

  // Answers the upgrade request with `http_status` and an empty body (none at all for 0), then ends the
  // connection.
  void refuse(const http::request<http::string_body>& request, int http_status) {
    beast::error_code ec;
    if (http_status != 0) {
      http::response<http::string_body> response(static_cast<http::status>(http_status), request.version());
      // Sets Content-Length to 0 for the empty body, so the client can tell that the response is
      // complete.
      response.prepare_payload();
      http::write(ws_.next_layer(), response, ec);
    }
    ws_.next_layer().shutdown(Socket::shutdown_both, ec);
  }

  // Closes normally if the script left the connection open.
  void finish() {
    beast::error_code ec;
    if (ws_.is_open()) ws_.close(websocket::close_code::normal, ec);
  }

  // Blocks for one whole message. The peer's close comes back as a Close message, so a script can
  // see its code; any other failure gives nullopt and records nothing.
  std::optional<WebSocketMessage> receive() override {
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws_.read(buffer, ec);
    WebSocketMessage message;
    if (!ec) {
      message = {.kind = ws_.got_text() ? WebSocketMessageKind::Text : WebSocketMessageKind::Binary,
                 .data = beast::buffers_to_string(buffer.data())};
    } else if (ec == websocket::error::closed) {
      const auto& reason = ws_.reason();
      message = {.kind = WebSocketMessageKind::Close,
                 .data = std::string(reason.reason.c_str()),
                 .close_code = reason.code == websocket::close_code::none ? 1005 : static_cast<int>(reason.code)};
    } else {
      return std::nullopt;
    }
    // Recorded before the script sees it, so a client that has its echo back can rely on
    // received() holding the message.
    server_.record(message);
    return message;
  }

  bool send_text(std::string_view text) override { return send(true, text); }
  bool send_binary(std::string_view bytes) override { return send(false, bytes); }

  void close(int code, std::string_view reason) override {
    beast::error_code ec;
    ws_.close(websocket::close_reason(static_cast<websocket::close_code>(code), {reason.data(), reason.size()}), ec);
  }

  const std::string& target() const override { return target_; }
  const HttpHeaders& request_headers() const override { return headers_; }

 private:
  bool send(bool text, std::string_view data) {
    beast::error_code ec;
    // The text or binary setting stays on the stream, so it is set again for each message.
    ws_.text(text);
    ws_.write(asio::buffer(data.data(), data.size()), ec);
    return !ec;
  }

  Impl& server_;
  websocket::stream<Socket, /*deflateSupported=*/false> ws_;
  std::string target_;
  HttpHeaders headers_;
};

// Ends on the first accept error or once stopping is set. The lock is taken after accept returns:
// a socket accepted during shutdown is either registered in time for the destructor to interrupt
// it, or dropped here unserved.
void WebSocketTestServer::Impl::accept_loop() {
  for (;;) {
    Socket socket(context.get_executor());
    beast::error_code ec;
    acceptor.accept(socket, ec);
    std::lock_guard lock(mutex);
    if (stopping || ec) return;
    auto& connection = *connections.emplace_back(std::make_unique<Connection>(std::move(socket), *this));
    connection_threads.emplace_back([this, &connection] { serve(connection); });
  }
}

void WebSocketTestServer::Impl::serve(Connection& connection) {
  if (!connection.handshake()) return;
  // All connection threads call the same script object, possibly at the same time, so whatever a
  // script captures must allow that.
  script(connection);
  connection.finish();
}

// Ends on a close, a lost connection or a failed send. Pings never come out of receive, so what is
// neither Close nor Text here is Binary.
void WebSocketTestServer::echo(WebSocketTestConnection& connection) {
  while (auto message = connection.receive()) {
    if (message->kind == WebSocketMessageKind::Close) return;
    const bool sent = message->kind == WebSocketMessageKind::Text ? connection.send_text(message->data)
                                                                  : connection.send_binary(message->data);
    if (!sent) return;
  }
}

WebSocketTestServer::WebSocketTestServer(WebSocketScript script) : impl_(std::make_unique<Impl>()) {
  impl_->script = std::move(script);
  const tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(loopback.protocol());
  impl_->acceptor.bind(loopback);
  impl_->acceptor.listen();
  // Started after listen, so port() is valid and clients can connect as soon as the constructor
  // returns.
  impl_->accept_thread = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

// Gates are opened and sockets shut down first, because a thread blocked in either would never
// finish. The lock is released before the joins, since the threads need it on their way out. The
// accept thread is joined first: it alone adds to connection_threads, which can then be walked
// without the lock.
WebSocketTestServer::~WebSocketTestServer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    for (auto& gate : impl_->gates) gate.open();
    interrupt(impl_->acceptor.native_handle());
    for (auto& connection : impl_->connections) interrupt(connection->native_handle());
  }
  impl_->accept_thread.join();
  for (auto& thread : impl_->connection_threads) thread.join();
}

int WebSocketTestServer::port() const { return impl_->acceptor.local_endpoint().port(); }

std::string WebSocketTestServer::url(std::string_view path_and_query) const {
  return "ws://127.0.0.1:" + std::to_string(port()) + std::string(path_and_query);
}

TestGate& WebSocketTestServer::make_gate() {
  std::lock_guard lock(impl_->mutex);
  return impl_->gates.emplace_back();
}

std::vector<WebSocketMessage> WebSocketTestServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

void WebSocketTestServer::refuse_next_handshake(int http_status) {
  std::lock_guard lock(impl_->mutex);
  impl_->refusals.push_back(http_status);
}

// The server owns the gate, and the reference is good until the server is destroyed. If the test
// never opens it, the destructor does.
TestGate& WebSocketTestServer::hold_next_handshake() {
  std::lock_guard lock(impl_->mutex);
  TestGate& gate = impl_->gates.emplace_back();
  impl_->holds.push_back(&gate);
  return gate;
}

std::vector<RecordedHandshake> WebSocketTestServer::handshakes() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->handshakes;
}

// Counts pings and closes as well as data messages. There is no time limit, so a count that is
// never reached blocks the test.
void WebSocketTestServer::wait_for_received(std::size_t count) const {
  std::unique_lock lock(impl_->mutex);
  impl_->received_changed.wait(lock, [&] { return impl_->received.size() >= count; });
}

}  // namespace orlix::net::testing
