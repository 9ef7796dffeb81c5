/*
 * Sends one authorized request to the sync service and returns the body of a 2xx reply or a typed
 * error. `send` checks the URL, adds the token and, with an identity, a signature over method,
 * target, time, nonce and body; `exchange` then streams the reply under a size cap, and the status
 * decides how it is read. The client is changed by copying: the identity and shutdown variants
 * leave the original as it was and share its HTTP client.
 */
#include "sync/sync_api_client.h"

#include <charconv>
#include <utility>

#include "orlix/core/uuid.h"
#include "orlix/net/cancellation.h"
#include "orlix/net/connection_failure.h"
#include "orlix/sync/sync_reply_errors.h"

namespace orlix::sync::api {
namespace {

constexpr std::string_view kSyncPath = "/api/v1/sync";
constexpr std::string_view kStatusPath = "/api/v1/sync/status";

// The request target of an http(s) URL: its path ("/" when empty), with "?" and the query when it has one.
std::optional<std::string> request_target(std::string_view url) {
  // For `host/a?b=1#c` after the scheme, the authority ends at 4, the fragment is cut to leave
  // `/a?b=1`, and the result is `/a?b=1`. For `host?b=1` the path is empty, so the result is
  // `/?b=1`. The scheme is matched in lower case only.
  std::string_view rest;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return std::nullopt;
  }
  const auto authority_end = rest.find_first_of("/?#");
  if (rest.substr(0, authority_end).empty()) return std::nullopt;
  if (authority_end == std::string_view::npos) return std::string("/");
  rest.remove_prefix(authority_end);
  rest = rest.substr(0, rest.find('#'));
  const auto query = rest.find('?');
  std::string target(rest.substr(0, query));
  if (target.empty()) target = "/";
  if (query != std::string_view::npos) target += rest.substr(query);
  return target;
}

std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

std::uint64_t content_length(const net::HttpResponse& head) {
  const auto value = net::find_header(head.headers, "Content-Length");
  std::uint64_t length = 0;
  // A missing, unreadable or overflowing length gives 0, which passes the early test in
  // `exchange`; the count of received bytes then enforces the cap.
  if (!value || std::from_chars(value->data(), value->data() + value->size(), length).ec != std::errc()) return 0;
  return length;
}

// One exchange with its reply read under the cap of its status: 32 MiB for a 2xx body, 1 KiB for any other.
struct CappedReply {
  int status = 0;
  std::optional<std::string> retry_after;  // the first Retry-After value
  std::string body;
  bool over_cap = false;
};

Expected<CappedReply, SyncApiError> exchange(net::HttpClient& http, const net::HttpRequest& request,
                                             std::stop_token caller, std::stop_token shutdown) {
  CappedReply reply;
  std::size_t limit = kSyncReplyBodyLimit;
  // One source joins three reasons to stop: the caller, the shutdown and an oversized reply. A
  // token that is already stopped runs its callback at once, so the transfer starts with its stop
  // requested. The callbacks refer to `stop` and are destroyed before it.
  std::stop_source stop;
  std::stop_callback forward(caller, [&stop] { stop.request_stop(); });
  std::stop_callback forward_shutdown(shutdown, [&stop] { stop.request_stop(); });
  auto refuse_rest = [&] {
    reply.over_cap = true;
    stop.request_stop();
  };
  net::HttpStreamSink sink{
      .on_head =
          [&](const net::HttpResponse& head) {
            reply.status = head.status;
            if (auto value = net::find_header(head.headers, "Retry-After")) reply.retry_after = std::string(*value);
            limit = head.status >= 200 && head.status <= 299 ? kSyncReplyBodyLimit : kSyncErrorBodyLimit;
            // An announced length above the cap ends the transfer before any of the body is
            // stored.
            if (content_length(head) > limit) refuse_rest();
          },
      .on_chunk =
          [&](std::string_view chunk) {
            // Chunks may still arrive after the stop was requested; they must not refill the
            // cleared body.
            if (reply.over_cap) return;
            // The body never exceeds `limit`, so the subtraction cannot wrap. With a limit of 1024
            // and 1000 bytes held, a chunk of 24 is kept and one of 25 refuses the reply.
            if (chunk.size() > limit - reply.body.size()) {
              reply.body.clear();
              refuse_rest();
              return;
            }
            reply.body.append(chunk);
          },
  };
  auto sent = http.send_streamed(request, sink, stop.get_token());
  if (sent) {
    reply.status = sent->status;
    return reply;
  }
  // A reply refused for its size ends as a cancelled transfer; its status still decides for an error reply.
  if (reply.over_cap && net::is_cancellation(sent.error()) && !caller.stop_requested() &&
      !shutdown.stop_requested()) {
    return reply;
  }
  // Reached when the transfer failed after an error status had arrived. A status of 0 means no
  // head was seen, and a 2xx reply that broke off is no usable answer, so both go on to the
  // network error.
  if (reply.status != 0 && (reply.status < 200 || reply.status > 299)) {
    reply.over_cap = true;  // the error body broke off: the status alone decides
    return reply;
  }
  return unanswered_request_error(sent.error(), shutdown);
}

}  // namespace

NetworkErrorKind classify_network_error(const error::Error& e) {
  // Tested first, so an error of kind Timeout is reported as Timeout even if it also counts as a
  // connection failure.
  if (e.kind() == error::ErrorKind::Timeout) return NetworkErrorKind::Timeout;
  if (net::is_connection_failure(e)) return NetworkErrorKind::Offline;
  return NetworkErrorKind::Transport;
}

SyncApiError unanswered_request_error(const error::Error& e, const std::stop_token& shutdown) {
  // A shutdown surfaces as an ordinary transfer error, so the token is asked before the error is
  // classified.
  if (shutdown.stop_requested()) return SyncApiError::network(NetworkErrorKind::GivenUp);
  return SyncApiError::network(classify_network_error(e));
}

// All trailing slashes are dropped from the base, so `host//` and `host` both lead to
// `host/api/v1/sync`.
SyncApiClient::SyncApiClient(std::string_view backend_base_url, std::string access_token,
                             std::shared_ptr<net::HttpClient> http, std::chrono::milliseconds timeout,
                             std::shared_ptr<const DeviceAuthIdentity> identity, SigningSources sources)
    : access_token_(std::move(access_token)),
      http_(std::move(http)),
      timeout_(timeout),
      identity_(std::move(identity)),
      sources_(std::move(sources)) {
  while (backend_base_url.ends_with('/')) backend_base_url.remove_suffix(1);
  base_url_ = std::string(backend_base_url) + std::string(kSyncPath);
}

// The copy can reach only the status path, since `send` refuses any other target without an
// identity.
SyncApiClient SyncApiClient::without_identity() const {
  SyncApiClient copy = *this;
  copy.identity_.reset();
  return copy;
}

SyncApiClient SyncApiClient::with_identity(std::shared_ptr<const DeviceAuthIdentity> identity) const {
  SyncApiClient copy = *this;
  copy.identity_ = std::move(identity);
  return copy;
}

// The token replaces an earlier one and is not combined with it.
SyncApiClient SyncApiClient::ending_at(std::stop_token shutdown) const {
  SyncApiClient copy = *this;
  copy.shutdown_ = std::move(shutdown);
  return copy;
}

Expected<std::string, SyncApiError> SyncApiClient::send(net::HttpMethod method, std::string_view url,
                                                        std::optional<std::string> body,
                                                        std::stop_token stop) const {
  const SyncApiError refused(SyncApiError::Kind::InvalidResponse);
  const std::optional<std::string> target = request_target(url);
  // Decided before the access token is put into a request. These local refusals use the same
  // InvalidResponse kind as an oversized 2xx reply.
  if (!target || !net::may_send_credentials(url)) return refused;

  // Redirects stay off because the signature covers this one target; a 3xx reply ends as an error
  // by its status.
  net::HttpRequest request{.method = method, .url = std::string(url), .timeout = timeout_, .follow_redirects = false};
  request.headers.push_back({"Authorization", "Bearer " + access_token_});
  request.headers.push_back({"X-Orlix-Sync-Protocol", "1"});
  if (identity_) {
    // The clock is read once, so the signed time and the timestamp header are the same number.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(sources_.clock->now().time_since_epoch());
    const std::string nonce = sources_.nonce ? sources_.nonce() : uuid::new_v7();
    // A request without a body is signed over zero bytes. The view points into `body`, so signing
    // has to come before the body is moved into the request.
    const std::string_view sent = body ? std::string_view(*body) : std::string_view();
    auto signature = device_auth::sign_request(
        identity_->signing_key, identity_->device_id, net::to_string(method), *target,
        static_cast<std::uint64_t>(now.count()), nonce,
        std::span(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size()));
    if (!signature) return refused;
    request.headers.push_back({"x-orlix-device-id", signature->device_id});
    request.headers.push_back({"x-orlix-device-timestamp", std::to_string(now.count())});
    request.headers.push_back({"x-orlix-device-nonce", signature->nonce});
    request.headers.push_back({"x-orlix-device-signature", signature->signature});
  } else if (path_of(*target) != kStatusPath) {
    // The query is ignored in this comparison, so the status path with parameters still passes
    // unsigned.
    return refused;
  }
  if (body) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = std::move(*body);
  }

  auto reply = exchange(*http_, request, stop, shutdown_);
  if (!reply) return std::move(reply).error();
  if (reply->status >= 200 && reply->status <= 299) {
    // A success reply over the cap is dropped whole; no shortened body reaches the caller.
    if (reply->over_cap) return refused;
    return std::move(reply->body);
  }
  std::optional<std::string_view> error_body;
  // None says that the error body was too large or broke off, which differs from a body that
  // arrived empty.
  if (!reply->over_cap) error_body = reply->body;
  std::optional<std::string_view> retry_after;
  if (reply->retry_after) retry_after = *reply->retry_after;
  return error_for_status(reply->status, retry_after_seconds(retry_after), error_body);
}

}  // namespace orlix::sync::api
