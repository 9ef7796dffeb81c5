/*
 * Stateless helpers around the backend calls: they turn failures into text or errors, make request
 * keys, wait between attempts and classify replies by status or body. Nothing is kept between
 * calls, so their order is up to the caller.
 */
#include "cloud/cloud_request_support.h"

#include "orlix/core/quoted.h"
#include "orlix/core/utf8.h"
#include "orlix/core/uuid.h"
#include "orlix/net/cancellation.h"
#include "orlix/net/http_client.h"

namespace orlix::cloud {

std::string transport_text(const error::Error& e) { return net::failure_text(e); }

std::string new_idempotency_key() { return uuid::new_v4(); }

CloudError cancelled_call() { return CloudError::network(std::string(net::kCancelledMessage)); }

bool wait_before_retry(time::SteadyClock& clock, std::chrono::milliseconds delay, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  // The stop is tested again after the sleep, so one that arrives just as the wait ends still
  // gives false.
  return clock.sleep_until(clock.now() + delay, stop) && !stop.stop_requested();
}

bool is_transient_upstream_status(int status) {
  return status == 500 || status == 502 || status == 503 || status == 504 || (status >= 520 && status <= 524);
}

std::string reply_body_excerpt(std::string_view body) {
  constexpr std::size_t kExcerptChars = 200;
  // Cutting comes before escaping, so the limit counts characters of the body and the escaped
  // excerpt may be longer.
  const std::string_view kept = text::utf8::first_chars(body, kExcerptChars);
  std::string excerpt = text::escape_controls(text::utf8::replace_invalid(kept), text::QuoteEscapes::Bare);
  if (kept.size() < body.size()) excerpt += "\u2026";
  return excerpt;
}

// Only the body is lowered: a phrase passed with a capital letter never matches.
bool body_mentions(std::string_view body, std::initializer_list<std::string_view> phrases) {
  std::string lowered(body);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (auto phrase : phrases) {
    if (lowered.find(phrase) != std::string::npos) return true;
  }
  return false;
}

}  // namespace orlix::cloud
