// A WebSocketSession on Boost.Beast, over plain TCP or TLS. All its members are touched only on the network
// I/O thread: every entry point posts there first, and the completion handlers run there.
#pragma once

#include <openssl/ssl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <memory>
#include <string>
#include <type_traits>

#include "beast_error.h"
#include "orlix/core/log.h"
#include "url_for_log.h"
#include "web_socket_log.h"
#include "web_socket_session.h"
#include "web_socket_url.h"

namespace orlix::net {

namespace beast = boost::beast;
namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;

// Every type names the I/O context's own executor rather than the type-erased default, and compression is
// compiled out: both keep this one file from taking minutes to build.
using IoExecutor = asio::io_context::executor_type;
using TcpStream = beast::basic_stream<asio::ip::tcp, IoExecutor, beast::unlimited_rate_policy>;
using Resolver = asio::ip::basic_resolver<asio::ip::tcp, IoExecutor>;
using PlainWebSocketStream = websocket::stream<TcpStream, /*deflateSupported=*/false>;
using TlsWebSocketStream = websocket::stream<beast::ssl_stream<TcpStream>, /*deflateSupported=*/false>;

// A close reason longer than this does not fit in a control frame.
inline constexpr std::size_t kMaxCloseReasonBytes = 123;

// Connecting runs as a chain of handlers: resolve(), connect(), tls_handshake() when kTls holds,
// web_socket_handshake(), then read_next(), which keeps a read pending while write_next() works
// through the queue. Received messages and the final error go to inbox_; the outcomes of
// connecting and closing go to connected_ and close_done_. The handlers hold a shared_ptr to the
// session, so it must be owned by one, and it lives at least until its last handler is gone.
template <class Stream>
class BeastSession final : public WebSocketSession, public std::enable_shared_from_this<BeastSession<Stream>> {
 public:
  static constexpr bool kTls = std::is_same_v<Stream, TlsWebSocketStream>;

  BeastSession(asio::io_context& context, WebSocketRequest request, WebSocketUrl url)
    requires(!kTls)
      : context_(context), request_(std::move(request)), url_(std::move(url)), resolver_(context.get_executor()), ws_(context.get_executor()) {}

  BeastSession(asio::io_context& context, WebSocketRequest request, WebSocketUrl url,
               std::shared_ptr<asio::ssl::context> tls)
    requires(kTls)
      : context_(context),
        request_(std::move(request)),
        url_(std::move(url)),
        resolver_(context.get_executor()),
        tls_(std::move(tls)),
        ws_(context.get_executor(), *tls_) {}

  void post_connect(std::shared_ptr<StatusReply> connected) override {
    run([connected = std::move(connected)](BeastSession& s) {
      s.connected_ = connected;
      s.resolve();
    });
  }

  // The sender gets no answer: a message posted after the stream has ended is dropped. A write is
  // started here only when none is running; otherwise the running write's handler gets to the new
  // message. Three quick sends thus go out one by one, in order.
  void post_send(WebSocketMessage message) override {
    run([message = std::move(message)](BeastSession& s) mutable {
      if (s.inbox_.finished()) return;
      s.outgoing_.push_back(std::move(message));
      if (!s.writing_) s.write_next();
    });
  }

  void post_close(int code, std::string reason, std::shared_ptr<StatusReply> closed) override {
    run([code, reason = std::move(reason), closed = std::move(closed)](BeastSession& s) {
      // A second close, or one after the stream has ended, is answered at once and does not wait
      // for the first to complete.
      if (s.inbox_.finished() || s.close_done_ || s.close_started_) {
        closed->answer(ok());
        return;
      }
      s.close_code_ = code;
      // A control frame holds at most 125 bytes and the code takes two, so a 200-byte reason is
      // cut to its first 123.
      s.close_reason_ = reason.substr(0, kMaxCloseReasonBytes);
      // Must be set before write_next(), which reads it as the wish to close. If a write is
      // running, its handler reaches write_next() later and closes once the queue is empty.
      s.close_done_ = closed;
      if (!s.writing_) s.write_next();
    });
  }

  void post_abort() override {
    asio::post(context_, [self = this->shared_from_this()] { self->abort(); });
  }

 private:
  // The posted handler owns `work` and a share of the session, so the caller may drop its own
  // pointer right after posting. asio::post never runs the handler inside the call itself.
  template <class F>
  void run(F work) {
    asio::post(context_, [self = this->shared_from_this(), work = std::move(work)]() mutable { work(*self); });
  }

  std::string name() const { return url_for_log(request_.url); }

  // The flag goes up first, because cancelling and closing make pending operations complete with
  // errors, and their handlers read it to report a closed socket instead of a network failure. A
  // pending connect is answered by its own handler through connect_failed(), not here.
  void abort() {
    if (aborted_) return;
    aborted_ = true;
    resolver_.cancel();
    beast::get_lowest_layer(ws_).close();
    finish(web_socket_closed_error());
    complete_close(ok());
  }

  void resolve() {
    resolver_.async_resolve(url_.host, url_.port,
                            [self = this->shared_from_this()](beast::error_code ec, Resolver::results_type found) {
                              if (self->connect_failed(ec, "Resolving")) return;
                              self->connect(found);
                            });
  }

  // One deadline spans the attempts on the resolved endpoints and, for wss, the TLS handshake; it
  // starts after the name lookup.
  void connect(const Resolver::results_type& endpoints) {
    beast::get_lowest_layer(ws_).expires_after(request_.timeout);
    beast::get_lowest_layer(ws_).async_connect(
        endpoints, [self = this->shared_from_this()](beast::error_code ec, const asio::ip::tcp::endpoint&) {
          if (self->connect_failed(ec, "Connecting to")) return;
          // A plain `if` would not compile for the TCP stream, where the requires clause rules
          // tls_handshake() out.
          if constexpr (kTls) {
            self->tls_handshake();
          } else {
            self->web_socket_handshake();
          }
        });
  }

  void tls_handshake()
    requires(kTls)
  {
    auto& tls_stream = ws_.next_layer();
    // The server name lets the peer pick its certificate; the verify callback checks that certificate names us.
    if (!SSL_set_tlsext_host_name(tls_stream.native_handle(), url_.host.c_str())) {
      complete_connect(error::Error::network("Connecting to " + name() + ": could not set the TLS server name"));
      return;
    }
    // Both verify settings must be in place before async_handshake(), since they act on the
    // certificate that arrives during it.
    tls_stream.set_verify_mode(asio::ssl::verify_peer);
    tls_stream.set_verify_callback(asio::ssl::host_name_verification(url_.host));
    tls_stream.async_handshake(asio::ssl::stream_base::client, [self = this->shared_from_this()](beast::error_code ec) {
      if (self->connect_failed(ec, "TLS handshake with")) return;
      self->web_socket_handshake();
    });
  }

  // Left armed, the deadline from connect() would later fail the pending read of an open but
  // silent connection.
  void web_socket_handshake() {
    // From here on the WebSocket layer keeps its own time limits: on the handshakes, none while open.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout limits = websocket::stream_base::timeout::suggested(beast::role_type::client);
    // Beast applies this limit to the closing handshake too, which is why start_close() sets no
    // timer.
    limits.handshake_timeout = request_.timeout;
    ws_.set_option(limits);
    // insert() keeps fields of the same name side by side, so a repeated header goes out as often
    // as it was given.
    ws_.set_option(websocket::stream_base::decorator([headers = request_.headers](websocket::request_type& req) {
      for (const auto& h : headers) req.insert(h.name, h.value);
    }));
    ws_.async_handshake(response_, host_header(url_), url_.target,
                        [self = this->shared_from_this()](beast::error_code ec) {
                          // Handled before the general failure path because response_ holds the
                          // server's reply here: a 401 becomes a refusal that carries status 401,
                          // not just Boost's description.
                          if (ec == websocket::error::upgrade_declined && !self->aborted_) {
                            const int status = static_cast<int>(self->response_.result_int());
                            self->complete_connect(error::Error::network_refused(
                                "WebSocket handshake with " + self->name() + " refused with HTTP status " +
                                    std::to_string(status),
                                status));
                            return;
                          }
                          if (self->connect_failed(ec, "WebSocket handshake with")) return;
                          log::debug(kWebSocketTarget, "Connected to {}", self->name());
                          self->complete_connect(ok());
                          self->read_next();
                        });
  }

  // Ends the connect attempt when `ec` (or an abort) says it failed; true when it did.
  bool connect_failed(beast::error_code ec, std::string_view step) {
    // Checked even when `ec` reports success: a step may have completed just before abort() ran,
    // and its handler must not carry on with a closed socket.
    if (aborted_) {
      complete_connect(web_socket_closed_error());
      return true;
    }
    if (!ec) return false;
    auto failure = beast_error(ec, std::string(step) + " " + name());
    log::debug(kWebSocketTarget, "{}", failure.to_string());
    complete_connect(failure);
    finish(failure);
    return true;
  }

  // Answers once: dropping the reply turns later calls into no-ops, so failure paths may overlap.
  // complete_close() works the same way.
  void complete_connect(Status status) {
    if (!connected_) return;
    connected_->answer(std::move(status));
    connected_.reset();
  }

  void complete_close(Status status) {
    if (!close_done_) return;
    close_done_->answer(std::move(status));
    close_done_.reset();
  }

  void finish(error::Error error) { inbox_.finish(std::move(error)); }

  // Ends the stream for a failed read or write. After an abort or our own close the cause is the closing.
  void fail(beast::error_code ec, std::string_view step) {
    // A waiting close needs no answer in this branch: abort() has given it already, or the handler
    // in start_close() will.
    if (aborted_ || close_started_) {
      finish(web_socket_closed_error());
      return;
    }
    auto failure = beast_error(ec, std::string(step) + " " + name());
    log::debug(kWebSocketTarget, "{}", failure.to_string());
    finish(failure);
    // A close may still be waiting for the queue to drain; without this answer its caller would
    // not learn that the connection broke.
    complete_close(failure);
  }

  // At most one read is pending, as Beast requires; on_read() starts the next one after each
  // message and stops at the first error.
  void read_next() {
    ws_.async_read(incoming_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_read(ec);
    });
  }

  void on_read(beast::error_code ec) {
    if (!ec) {
      inbox_.push({.kind = ws_.got_text() ? WebSocketMessageKind::Text : WebSocketMessageKind::Binary,
                   .data = beast::buffers_to_string(incoming_.data())});
      // async_read() appends to the buffer, so without this a "cd" arriving after "ab" would be
      // delivered as "abcd".
      incoming_.consume(incoming_.size());
      read_next();
      return;
    }
    // With close_started_ set, the same code is just the end of our own closing handshake, and
    // fail() ends the stream without a Close message.
    if (ec == websocket::error::closed && !close_started_ && !aborted_) {
      const auto& reason = ws_.reason();
      const int code = reason.code == websocket::close_code::none ? 1005 : static_cast<int>(reason.code);
      log::debug(kWebSocketTarget, "{} closed by the peer with code {}", name(), code);
      // Pushed before finish(), so that the receiver gets the peer's code ahead of the error that
      // ends the stream.
      inbox_.push({.kind = WebSocketMessageKind::Close, .data = std::string(reason.reason.c_str()), .close_code = code});
      finish(web_socket_closed_error());
      complete_close(ok());
      return;
    }
    fail(ec, "Receiving from");
  }

  // Writes the queued messages one at a time, then starts the closing handshake when one was asked for.
  void write_next() {
    // The stream can end with messages still queued, for instance when the peer closes during a
    // write. They are dropped, and a waiting close counts as done.
    if (inbox_.finished() && !close_started_) {
      outgoing_.clear();
      complete_close(ok());
      return;
    }
    if (outgoing_.empty()) {
      // Reached only with an empty queue and no write in flight, so the close frame follows the
      // messages queued before it.
      if (close_done_ && !close_started_) start_close();
      return;
    }
    writing_ = true;
    // The write uses this message's memory without copying it. It stays at the front until the
    // handler pops it, and push_back() on a deque leaves references to elements valid.
    const auto& message = outgoing_.front();
    auto written = [self = this->shared_from_this()](beast::error_code ec) {
      self->writing_ = false;
      if (ec) {
        self->outgoing_.clear();
        self->fail(ec, "Sending to");
        return;
      }
      self->outgoing_.pop_front();
      self->write_next();
    };
    if (message.kind == WebSocketMessageKind::Ping) {
      ws_.async_ping(websocket::ping_data(), std::move(written));
      return;
    }
    // The text flag is a setting of the stream, not of the message, so it is set anew before each
    // write.
    ws_.text(message.kind == WebSocketMessageKind::Text);
    ws_.async_write(asio::buffer(message.data),
                    [written = std::move(written)](beast::error_code ec, std::size_t) mutable { written(ec); });
  }

  void start_close() {
    close_started_ = true;
    // No status is never sent as a code: it stands for a close frame with an empty payload.
    const websocket::close_reason reason =
        close_code_ == kCloseNoStatus ? websocket::close_reason(websocket::close_code::none)
                                      : websocket::close_reason(static_cast<websocket::close_code>(close_code_),
                                                                close_reason_);
    ws_.async_close(reason,
                    [self = this->shared_from_this()](beast::error_code ec) {
                      // The stream ends before the close is answered, so whoever waited for the
                      // close finds it already finished.
                      self->finish(web_socket_closed_error());
                      if (ec && !self->aborted_) {
                        self->complete_close(beast_error(ec, "Closing " + self->name()));
                      } else {
                        self->complete_close(ok());
                      }
                    });
  }

  // Held by reference: the NetworkIoThread that owns the context must outlive the session.
  asio::io_context& context_;
  WebSocketRequest request_;
  WebSocketUrl url_;
  Resolver resolver_;
  // Must stay declared before ws_: members are built in this order, and the TLS constructor makes
  // ws_ from *tls_.
  std::shared_ptr<asio::ssl::context> tls_;  // kept alive for the stream built on it; null without TLS
  Stream ws_;
  websocket::response_type response_;
  beast::flat_buffer incoming_;
  // While writing_ is true, the front element is the one being sent.
  std::deque<WebSocketMessage> outgoing_;
  bool writing_ = false;
  bool aborted_ = false;
  bool close_started_ = false;
  int close_code_ = 1000;
  std::string close_reason_;
  std::shared_ptr<StatusReply> connected_;   // set while connecting
  std::shared_ptr<StatusReply> close_done_;  // set while a close is asked for and not yet done
};

}  // namespace orlix::net
