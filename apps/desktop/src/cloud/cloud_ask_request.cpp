// Ask: a question over the notes the caller chose, answered by the backend's language model.
#include <fmt/format.h>

#include "contracts/account_session.h"
#include "cloud/cloud_ask_result.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_request_support.h"
#include "cloud/mint_token_response.h"
#include "orlix/core/log.h"
#include "orlix/json/writer.h"

namespace orlix::cloud {
namespace {

constexpr int kMaxAskAttempts = 6;
// Tried in this order within one attempt; the second is reached only when the first answers 404.
constexpr std::string_view kAskPaths[] = {"/api/cloud/ask", "/api/v1/cloud/ask"};

std::string ask_body(const CloudAskRequest& request) {
  std::string body;
  json::ObjectWriter object(body);
  object.field_str("question", request.question);
  object.field_str("notes_context", request.notes_context);
  object.field_str("profile", request.profile);
  // An unset option leaves its key out of the body altogether, rather than writing null.
  if (request.response_format) object.field_str("response_format", *request.response_format);
  if (request.briefing_days) object.field_u8("briefing_days", *request.briefing_days);
  object.close();
  return body;
}

// A view without a copy, valid only while the text lives and is unchanged.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Each attempt mints a token and posts to the paths in turn. Connection failures, unreadable
// answers, 409 and 503 lead to another attempt; 401 and other unexpected statuses end the call at
// once.
Expected<CloudAskResult, CloudError> CloudClient::send_ask_request(const CloudAskRequest& request,
                                                                   const contracts::AccountSession& session,
                                                                   std::string_view expected_owner_key,
                                                                   std::uint64_t expected_generation,
                                                                   std::string_view access_token,
                                                                   std::optional<std::string> idempotency_key,
                                                                   std::stop_token stop) const {
  // Made once, outside the loop, so each repeated post carries the same key and can be recognised
  // as the same question.
  const std::string key = idempotency_key ? std::move(*idempotency_key) : new_idempotency_key();
  const std::string body = ask_body(request);
  auto guard = [&] { return ensure_account_unchanged(session, expected_owner_key, expected_generation); };

  std::optional<CloudError> remembered;
  for (int attempt = 0; attempt < kMaxAskAttempts; ++attempt) {
    // The account is checked before minting, before each post and again before an answer is
    // returned, because it can change while a request or a wait is under way.
    if (auto changed = guard()) return *changed;
    auto minted = mint_token(access_token, "format", std::nullopt, stop);
    // A failed mint is final; only the post itself is retried.
    if (!minted) return minted.error();

    bool retry = false;
    for (auto path : kAskPaths) {
      if (auto changed = guard()) return *changed;
      net::HttpRequest post{.method = net::HttpMethod::Post, .url = base_url_ + std::string(path),
                            .headers = {{"X-Idempotency-Key", key}}};
      net::set_json_body(post, body);
      auto response = send_authorized(std::move(post), minted->token, stop);
      if (!response) {
        // After a stop request the failure is returned directly, without a further attempt.
        if (stop.stop_requested()) return response.error();
        remembered = response.error();
        retry = true;
        // Leaves only the path loop; the next attempt starts again at the first path with a new
        // token.
        break;
      }
      const int status = response->status;
      if (status == 200) {
        auto result = read_cloud_ask_result(bytes_of(response->body));
        if (!result) {
          remembered = CloudError::server("Invalid cloud Ask response: ", result.error());
          retry = true;
          break;
        }
        // An answer that arrives after an account change is dropped, so it does not reach the
        // other account.
        if (auto changed = guard()) return *changed;
        return std::move(*result);
      }
      if (status == 401) return CloudError::session_expired();
      if (status == 404) {
        log::debug(kCloudTarget, "Cloud ask endpoint not found (404) endpoint={}", path);
        remembered = CloudError::server("Cloud ask endpoint not available on this backend");
        // Goes to the next path with retry still false, so 404 from both ends the call without
        // waiting.
        continue;
      }
      if (status == 409 || status == 503) {
        remembered = CloudError::service_unavailable(reply_body_excerpt(response->body));
        retry = true;
        break;
      }
      return CloudError::server(fmt::format("HTTP {}: {}", status, reply_body_excerpt(response->body)));
    }
    if (!retry || attempt + 1 >= kMaxAskAttempts) break;
    // The wait grows by 500 ms each time: 500, 1000, 1500, 2000 and 2500 ms, at most 7.5 seconds
    // over six attempts. The last attempt has left the loop above and does not wait.
    if (!wait_before_retry(*clock_, std::chrono::milliseconds(500 * (attempt + 1)), stop)) return cancelled_call();
  }
  // Holds a value here: the loop ends only after a 404 or a retryable failure, and both set it.
  return *remembered;
}

}  // namespace orlix::cloud
