// Sends HTTP requests. Every call blocks the calling thread until the reply is complete, the timeout passes
// or the stop token fires: run calls on the runtime's blocking pool, never on the GTK or audio thread.
//   net::CurlHttpClient http;
//   auto r = http.send({.url = "https://example.test/feed.json"}, stop);
//   if (!r) return r.error();               // could not exchange: network, timeout, cancelled, bad address
//   if (r->status != 200) ...               // every status the server sends is a response, 404 and 500 too
// Streamed replies (a language model writing its answer) go piece by piece to a sink:
//   http.send_streamed(request, {.on_chunk = [&](std::string_view c) { parser.feed(c); }}, stop);
// Implementations are safe to use from several threads at once.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/net/http_message.h"

namespace orlix::net {

// Receives a streamed reply on the calling thread while send_streamed() runs.
struct HttpStreamSink {
  // Runs once with the final status and headers (body empty) before the first chunk, or before returning
  // when the body is empty. May be left empty.
  std::function<void(const HttpResponse& head)> on_head;
  // Receives the body's bytes in order, as they arrive. Chunk boundaries carry no meaning.
  std::function<void(std::string_view chunk)> on_chunk;
};

// The text of a failed exchange without its kind's own prefix ("Network error: "), for callers that put it
// behind a text of their own: "Failed to upload: {}".
std::string failure_text(const error::Error& e);

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends `request` and returns the reply with its whole body. Fails with a timeout error when
  // `request.timeout` or `request.idle_timeout` passes, with cancelled_error() when `stop` fires (promptly,
  // even mid-reply), with a validation error for an address that is not http(s) or a header with a line
  // break, and with a network error for anything else that prevents a complete reply (no connection, TLS
  // verification failure, connection lost). A form's file part that cannot be opened, or that ends before its
  // declared length, fails the call with an IO error.
  Result<HttpResponse> send(const HttpRequest& request, std::stop_token stop = {});

  // As send(), but the body goes to `sink` as it arrives and the returned response's body is empty. Chunks
  // already delivered stay delivered when the call then fails.
  virtual Result<HttpResponse> send_streamed(const HttpRequest& request, const HttpStreamSink& sink,
                                             std::stop_token stop = {}) = 0;
};

}  // namespace orlix::net
