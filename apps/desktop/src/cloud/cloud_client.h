// CloudClient, the one client of the application's backend: its base URL, the total timeout of its requests
// and one shared HTTP client. Every backend call of the core goes through it; the user's access token comes
// from the session store and is passed in (the client never reads the store).
//   auto client = cloud::CloudClient::from_environment(http);
//   auto minted = client.mint_token(access_token, "format", std::nullopt, stop);
//   if (!minted) return minted.error();           // CloudError, display text for the user
//   client.websocket_url("/api/cloud/transcribe/live");
// Calls block until the reply is read, the timeout passes or `stop` fires: run them on the blocking pool.
// Immutable after construction; safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "cloud/cloud_error.h"
#include "orlix/core/expected.h"
#include "orlix/net/http_client.h"

namespace orlix::app {
class AccountSession;
}

namespace orlix::cloud {

struct MintTokenResponse;

inline constexpr std::chrono::seconds kDefaultCloudTimeout{130};
inline constexpr std::chrono::seconds kMinCloudTimeout{15};
inline constexpr std::chrono::seconds kMaxCloudTimeout{240};

// The backend base URL: ORLIX_BACKEND_URL unchanged when set and valid UTF-8 (empty stays empty), else the
// built-in https address of this build.
std::string backend_base_url_from_environment();
// The built-in backend address of this build.
std::string_view default_backend_base_url();

// The total timeout from the text of ORLIX_CLOUD_HTTP_TIMEOUT_SECS: 130 s when absent, not valid UTF-8 or
// not an unsigned decimal ("+" and digits only, no overflow), else the value clamped to 15..240 s.
std::chrono::seconds parse_cloud_http_timeout(std::optional<std::string_view> value);
std::chrono::seconds cloud_http_timeout_from_environment();

class CloudClient {
 public:
  CloudClient(std::string base_url, std::chrono::seconds timeout, std::shared_ptr<net::HttpClient> http);
  // The base URL and timeout from the environment.
  static CloudClient from_environment(std::shared_ptr<net::HttpClient> http);

  const std::string& base_url() const { return base_url_; }
  std::chrono::seconds timeout() const { return timeout_; }
  const std::shared_ptr<net::HttpClient>& http() const { return http_; }

  // Exchanges the user's access token for a short-lived operation token ("format" or "transcription").
  // Never retries: SessionExpired on 401, ServiceUnavailable with the body on 503, Server "HTTP {code}:
  // {body}" on any other status but 200, Server with the reader's text for an unreadable 200 body, Network
  // when no reply arrives.
  Expected<MintTokenResponse, CloudError> mint_token(std::string_view access_token, std::string_view operation,
                                                     std::optional<std::uint64_t> estimated_seconds,
                                                     std::stop_token stop = {}) const;

  // Sends `request` with "Authorization: Bearer {token}" and the client's timeout unless `timeout`
  // overrides it for this request. The token never goes over plain http to a host outside this machine: such a request fails with
  // Network before any connection is made. A transport failure is Network with the HTTP client's text.
  Expected<net::HttpResponse, CloudError> send_authorized(
      net::HttpRequest request, std::string_view token, std::stop_token stop = {},
      std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;

  // The base URL without trailing "/", its scheme https/http turned into wss/ws, followed by `path`.
  std::string websocket_url(std::string_view path) const;

 private:
  std::string base_url_;
  std::chrono::seconds timeout_;
  std::shared_ptr<net::HttpClient> http_;
};

// Nothing while `session` still has `expected_owner_key` and `expected_generation`; AccountChanged otherwise
// (a sign-out and sign-in to the same account moves the generation, and counts as a change).
std::optional<CloudError> ensure_account_unchanged(const app::AccountSession& session,
                                                   std::string_view expected_owner_key,
                                                   std::uint64_t expected_generation);

}  // namespace orlix::cloud
