// Opening a live session: the creation request with its retries, the WebSocket, and the two loops.
#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "gladia/gladia_live_link.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/json/convert.h"
#include "orlix/net/beast_web_socket_connector.h"
#include "orlix/net/cancellation.h"
#include "orlix/net/network_io_thread.h"
#include "orlix/stt/gladia/gladia_engine.h"

namespace orlix::stt {

namespace {

using error::Error;

constexpr std::string_view kGladiaLiveStartLogTarget = "orlix_stt::gladia_live";

// 400 ms doubled per earlier attempt, at most 5 s.
std::chrono::milliseconds creation_backoff(int attempt) {
  // Attempts 1 to 5 give 400, 800, 1600, 3200 and 5000 ms, the last cut down from 6400. The bound
  // on the shift keeps a large attempt number from overflowing and changes no result, as 400 ms *
  // 256 is far above the maximum.
  const auto doubled = GladiaEngine::kLiveCreationFirstDelay * (1LL << std::min(attempt - 1, 8));
  return std::min<std::chrono::milliseconds>(doubled, GladiaEngine::kLiveCreationMaxDelay);
}

// Without a runner the thread is detached and nobody joins it, so the loop must own, through its
// captures, all that it uses.
void spawn_loop(const LiveTaskRunner& runner, std::function<void()> loop) {
  if (runner.spawn) {
    runner.spawn(std::move(loop));
  } else {
    std::thread(std::move(loop)).detach();
  }
}

}  // namespace

gladia::LiveSessionConfig GladiaEngine::build_live_session_config(
    std::optional<std::vector<std::string>> vocabulary) const {
  gladia::LiveSessionConfig config{
      .language_config = build_language_config(),
      .messages_config = gladia::LiveMessagesConfig{},
      .endpointing = endpointing_.value_or(kDefaultLiveEndpointingSeconds),
      .maximum_duration_without_endpointing = kLiveMaxSecondsWithoutEndpointing,
  };
  // An empty list counts as no vocabulary: realtime_processing then stays unset.
  if (vocabulary && !vocabulary->empty()) {
    config.realtime_processing = gladia::LiveRealtimeProcessing{
        .custom_vocabulary = true,
        .custom_vocabulary_config = gladia::LiveCustomVocabularyConfig{.vocabulary = std::move(*vocabulary)},
    };
  }
  return config;
}

// Network errors, status 429 and the 5xx range are tried again until the attempts run out. A
// cancellation, another status outside 2xx or an unreadable reply ends the call at once, since
// sending the same body again would not help.
Result<gladia::LiveSessionResponse> GladiaEngine::create_live_session_with_retry(
    const gladia::LiveSessionConfig& config, std::stop_token stop) const {
  // The body is the same for each attempt, so it is written once; the request is built anew
  // because sending moves it away.
  const std::string body = json::to_text(config);
  for (int attempt = 1;; ++attempt) {
    net::HttpRequest request{.method = net::HttpMethod::Post, .url = base_url_ + "/live"};
    net::set_json_body(request, body);
    auto response = send_keyed(std::move(request), kRequestTimeout, stop);
    std::chrono::milliseconds delay{};
    if (!response) {
      // A cancelled request is the caller's own stop, so it is passed on unchanged and not
      // retried.
      if (net::is_cancellation(response.error())) return response.error();
      const std::string reason = net::failure_text(response.error());
      if (attempt == kLiveCreationAttempts) {
        return Error::network(fmt::format("Failed to create live session: {}", reason));
      }
      // The delay doubles from the first one: the third attempt waits four times as long as the
      // first.
      delay = kLiveCreationFirstDelay * (1 << (attempt - 1));
      log::warn(kGladiaLiveStartLogTarget, "Live session creation network error (attempt {}/{}): {}. Retrying in {}ms.", attempt,
                kLiveCreationAttempts, log::untrusted(reason), delay.count());
    } else if (response->status >= 200 && response->status <= 299) {
      // Invalid UTF-8 is replaced before parsing, because the JSON reader works on valid text.
      auto reply = gladia::read_live_session_response(text::utf8::replace_invalid(response->body));
      if (!reply) {
        const json::JsonError* e = reply.error().json_error();
        return Error::network(fmt::format("Invalid live session response: {}",
                                          e != nullptr ? e->to_string() : reply.error().to_string()));
      }
      return reply;
    } else {
      // Only the body's length is reported: it may echo what was sent.
      const std::size_t body_bytes = response->body.size();
      const bool retryable = response->status == 429 || (response->status >= 500 && response->status <= 599);
      if (!retryable || attempt == kLiveCreationAttempts) {
        return Error::network(fmt::format("Live session creation failed ({}; {} response bytes)",
                                          net::status_text(response->status), body_bytes));
      }
      // A wait given in the reply's headers goes before the computed backoff.
      const auto retry_after = parse_retry_after(response->headers);
      delay = retry_after ? std::chrono::duration_cast<std::chrono::milliseconds>(*retry_after)
                          : creation_backoff(attempt);
      log::warn(kGladiaLiveStartLogTarget,
                "Live session creation failed (attempt {}/{}; status={}; response_bytes={}). Retrying in {}ms.",
                attempt, kLiveCreationAttempts, net::status_text(response->status), body_bytes, delay.count());
    }
    // The second check catches a stop that comes just as the wait runs out, so that no further
    // request starts.
    if (!steady_clock_.sleep_until(steady_clock_.now() + delay, stop) || stop.stop_requested()) {
      return net::cancelled_error();
    }
  }
}

std::shared_ptr<net::WebSocketConnector> GladiaEngine::web_socket_connector() const {
  // The connector is made on first use and then shared. The lock keeps two sessions that start
  // together from making one each.
  std::lock_guard lock(web_sockets_mu_);
  // The connector owns its network thread, which so outlives every socket it opened: each session keeps it.
  if (!web_sockets_) {
    web_sockets_ = std::make_shared<net::BeastWebSocketConnector>(std::make_shared<net::NetworkIoThread>());
  }
  return web_sockets_;
}

Result<std::unique_ptr<GladiaLiveSession>> GladiaEngine::start_live_session_with_vocabulary(
    std::optional<std::vector<std::string>> vocabulary, std::stop_token stop) const {
  // The session needs shared ownership of the engine, which it uses for the HTTP fallback long
  // after this call. An engine that no shared_ptr owns cannot give it, so the call fails before
  // any request is made.
  auto self = weak_from_this().lock();
  if (!self) return Error::configuration("Live sessions need an engine made by GladiaEngine::create");
  log::info(kGladiaLiveStartLogTarget, "Starting Gladia live session with {} vocabulary terms stt.mode=live stt.path=direct_gladia",
            vocabulary ? vocabulary->size() : 0);
  const gladia::LiveSessionConfig config = build_live_session_config(std::move(vocabulary));
  auto created = create_live_session_with_retry(config, stop);
  if (!created) return created.error();
  log::debug(kGladiaLiveStartLogTarget, "Live session created: {} stt.mode=live stt.path=direct_gladia", log::untrusted(created->id));

  auto connector = web_socket_connector();
  auto socket = connector->connect({.url = created->url}, stop);
  if (!socket) {
    if (net::is_cancellation(socket.error())) return socket.error();
    return Error::network(fmt::format("WebSocket connection failed: {}", net::failure_text(socket.error())));
  }
  // A stop may arrive while the connection completes. Returning here drops the new socket before
  // any loop is started.
  if (stop.stop_requested()) return net::cancelled_error();

  auto link = std::make_shared<detail::LiveSessionLink>(created->id, created->url, std::move(connector),
                                                        std::shared_ptr<net::WebSocket>(std::move(*socket)),
                                                        steady_clock_, live_tasks_.shutdown);
  // A loop that a shutting-down runner drops unrun still closes what its side owns, so that neither a sender of
  // audio nor a stop waiting for the final text is left hanging.
  std::shared_ptr<void> sender_end(nullptr, [link](void*) { link->audio.close(); });
  // The channels are closed before reader_done is requested, so whoever that signal wakes finds
  // them in their last state. After a normal run the reader has already done all this, and the
  // repeat adds nothing.
  std::shared_ptr<void> reader_end(nullptr, [link](void*) {
    link->final_text.close();
    link->updates.close();
    link->reader_done.request_stop();
  });
  // Both closures hold the link by value, so it stays alive until the loops have let go of it,
  // even when the session object is destroyed first.
  spawn_loop(live_tasks_, [link, sender_end] { detail::live_sender_task(link); });
  spawn_loop(live_tasks_, [link, reader_end] { detail::live_reader_task(link); });
  return std::make_unique<GladiaLiveSession>(std::move(self), std::move(link));
}

}  // namespace orlix::stt
