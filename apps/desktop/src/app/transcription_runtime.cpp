/*
 * Captures what a transcription needs from the application state, then obtains or renews access
 * tokens against that snapshot. The snapshot pairs a live privacy counter with the number it held
 * at capture, so later calls detect a change by comparing the two. Both token methods test the
 * privacy counter before they touch a token, and replacing a rejected token also tests the
 * account. Renewal sends the stored refresh token to the backend and writes the reply back to the
 * store under the same session generation. Results have three outcomes throughout: a failure, a
 * token, or success holding no token.
 */
#include "app/transcription_runtime.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "auth_store/auth_store.h"
#include "cloud/cloud_request_support.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"

namespace orlix::app {

TranscriptionRuntime TranscriptionRuntime::snapshot_for_capture(const app::AppState& state,
                                                                const app::CaptureOwnerContext& owner) {
  const auto& counter = state.capture().privacy_generation();
  // The shared counter and its current number are both stored: with a count of 4 here,
  // privacy_changed() turns true once the counter reads 5, because the handle follows later moves
  // and the number does not.
  return TranscriptionRuntime{.auth_generation = owner.session_generation,
                              .owner_key = owner.owner_key,
                              .cloud = state.cloud_client(),
                              .auth_store = state.auth_store(),
                              .privacy_generation = counter,
                              .privacy_lock = state.capture().privacy_lock(),
                              .privacy_generation_at_capture = counter->load(std::memory_order_acquire),
                              .privacy_moves = state.capture().privacy_moves(),
                              .transcription_service = state.transcription_service()};
}

namespace {

using RuntimeToken = Expected<std::optional<std::string>, TokenFailure>;

TokenFailure privacy_moved() {
  return TokenFailure(TokenFailureKind::PrivacyChanged, std::string(kPrivacyChangedWhileProcessing));
}

// Turns a renewal's result into a token result. Only an error becomes RenewalFailed; an empty
// optional passes through as success, so callers must test for the token as well as for failure.
RuntimeToken renewal_of(AppResult<std::optional<std::string>> renewed) {
  if (!renewed) return failure_as(TokenFailureKind::RenewalFailed, renewed.error());
  return std::move(*renewed);
}

}  // namespace

RuntimeToken TranscriptionRuntime::resolve_access_token(std::stop_token stop) const {
  if (privacy_changed()) return privacy_moved();
  if (!auth_generation) {
    if (auto token = auth_store->get_access_token()) return token;
    return renewal_of(refresh_runtime_access_token(*auth_store, cloud, std::nullopt, stop));
  }
  // A bound runtime asks only for its own generation's token, so a later sign-in's token is not
  // picked up through the unbound lookup above.
  if (auto token = auth_store->get_access_token_for_generation(*auth_generation)) return token;
  if (auth_store->clerk_session_sync_enabled()) return std::optional<std::string>();
  return renewal_of(refresh_runtime_access_token(*auth_store, cloud, auth_generation, stop));
}

RuntimeToken TranscriptionRuntime::refresh_rejected_access_token(std::string_view rejected,
                                                                 std::stop_token stop) const {
  // Privacy is tested before the account, so when both have moved the caller sees PrivacyChanged.
  if (privacy_changed()) return privacy_moved();
  if (auto changed = ensure_runtime_auth_owner_unchanged(*this, owner_key)) {
    return TokenFailure(TokenFailureKind::AccountChanged, std::move(*changed));
  }
  if (auth_store->clerk_session_sync_enabled()) {
    return auth_generation
               ? auth_store->wait_for_refreshed_access_token_for_generation(rejected, *auth_generation,
                                                                            kRefreshedTokenWait)
               : auth_store->wait_for_refreshed_access_token(rejected, kRefreshedTokenWait);
  }
  auto refreshed = renewal_of(refresh_runtime_access_token(*auth_store, cloud, auth_generation, stop));
  // The three layers are tested in order: no failure, a token present, then its text. If "abc" was
  // rejected and the renewal gives "abc" again, the result is empty, which keeps a caller from
  // retrying with the same token.
  if (refreshed && *refreshed && **refreshed == rejected) return std::optional<std::string>();
  return refreshed;
}

std::optional<std::string> ensure_auth_owner_unchanged(const app::AppState& state, std::string_view owner_key) {
  if (state.auth_store()->local_owner_key() != owner_key) return std::string(kAccountChangedWhileProcessing);
  return std::nullopt;
}

std::optional<std::string> ensure_runtime_auth_owner_unchanged(const TranscriptionRuntime& runtime,
                                                               std::string_view expected_owner_key) {
  const auto& store = *runtime.auth_store;
  if (store.local_owner_key() != expected_owner_key ||
      (runtime.auth_generation && store.clerk_session_generation() != *runtime.auth_generation)) {
    return std::string(kAccountChangedWhileProcessing);
  }
  return std::nullopt;
}

AppResult<std::optional<std::string>> refresh_runtime_access_token(auth::AuthStore& store,
                                                                   const cloud::CloudClient& cloud,
                                                                   std::optional<std::uint64_t> generation,
                                                                   std::stop_token stop) {
  // The generation is fixed once, before the request. If none is given and the store is at 7, both
  // the context lookup and the final store update use 7, even if the store moves to 8 while the
  // request is out.
  const std::uint64_t bound = generation.value_or(store.clerk_session_generation());
  const auto context = store.password_refresh_context_for_generation(bound);
  if (!context) return std::optional<std::string>();

  const std::string url = cloud.base_url() + "/api/auth/refresh";
  // This must stay ahead of building the body, which carries the refresh token.
  if (!net::may_send_credentials(url)) {
    return AppFailure(AppFailureKind::Network,
                      "Token refresh network error: refusing to send credentials over plain http to a remote host");
  }
  std::string body;
  {
    json::ObjectWriter object(body);
    object.field_str("refresh_token", context->first);
    object.close();
  }
  net::HttpRequest request{.method = net::HttpMethod::Post, .url = url, .timeout = kTokenRefreshTimeout};
  net::set_json_body(request, std::move(body));
  auto response = cloud.http()->send(request, stop);
  if (!response) {
    return AppFailure(AppFailureKind::Network, "Token refresh network error: " + cloud::transport_text(response.error()));
  }
  // A 401 and a 500 end alike here, as success without a token; only a transport error or an
  // unusable 2xx body is a failure.
  if (response->status < 200 || response->status > 299) return std::optional<std::string>();

  auto parsed = json::parse_value(response->body);
  if (!parsed) return AppFailure(AppFailureKind::InvalidReply, "Invalid refresh response: ", parsed.error());
  // A non-object reply such as [] has no members to look up, so it takes the end iterator and
  // fails the test below. So does {"access_token": null}, which get<std::string>() would otherwise
  // answer with an exception.
  const auto token = parsed->is_object() ? parsed->find("access_token") : parsed->end();
  if (!parsed->is_object() || token == parsed->end() || !token->is_string()) {
    return AppFailure(AppFailureKind::InvalidReply, "Invalid refresh response: missing field `access_token`");
  }
  const std::string access_token = token->get<std::string>();
  // The lock is taken only after the reply is parsed, so other token updates do not wait on the
  // network, and it is held until the store has accepted or refused the token.
  std::lock_guard lock(store.token_update_lock());
  if (!store.refresh_password_tokens(access_token, context->first, context->second, bound)) {
    return std::optional<std::string>();
  }
  return std::optional<std::string>(access_token);
}

}  // namespace orlix::app
