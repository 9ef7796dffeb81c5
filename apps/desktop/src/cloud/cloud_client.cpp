#include "cloud/cloud_client.h"

#include <cstdlib>

#include <fmt/format.h>

#include "contracts/account_session.h"
#include "cloud/cloud_request_support.h"
#include "cloud/mint_token_response.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/json/writer.h"

#ifndef ORLIX_DEFAULT_BACKEND_URL
#define ORLIX_DEFAULT_BACKEND_URL "https://api.orlix.app"
#endif

namespace orlix::cloud {
namespace {


std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string_view default_backend_base_url() { return ORLIX_DEFAULT_BACKEND_URL; }

std::string backend_base_url_from_environment() {
  auto value = environment("ORLIX_BACKEND_URL");
  if (value && text::utf8::is_valid(*value)) return std::move(*value);
  return std::string(default_backend_base_url());
}

std::chrono::seconds parse_cloud_http_timeout(std::optional<std::string_view> value) {
  if (!value || !text::utf8::is_valid(*value)) return kDefaultCloudTimeout;
  std::string_view digits = *value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return kDefaultCloudTimeout;
  std::uint64_t seconds = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kDefaultCloudTimeout;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (seconds > (UINT64_MAX - digit) / 10) return kDefaultCloudTimeout;
    seconds = seconds * 10 + digit;
  }
  if (seconds < static_cast<std::uint64_t>(kMinCloudTimeout.count())) return kMinCloudTimeout;
  if (seconds > static_cast<std::uint64_t>(kMaxCloudTimeout.count())) return kMaxCloudTimeout;
  return std::chrono::seconds(seconds);
}

std::chrono::seconds cloud_http_timeout_from_environment() {
  const auto value = environment("ORLIX_CLOUD_HTTP_TIMEOUT_SECS");
  return parse_cloud_http_timeout(value ? std::optional<std::string_view>(*value) : std::nullopt);
}

CloudClient::CloudClient(std::string base_url, std::chrono::seconds timeout, std::shared_ptr<net::HttpClient> http,
                         time::SteadyClock* clock)
    : base_url_(std::move(base_url)),
      timeout_(timeout),
      http_(std::move(http)),
      clock_(clock != nullptr ? clock : &time::system_steady_clock()) {}

CloudClient CloudClient::from_environment(std::shared_ptr<net::HttpClient> http, time::SteadyClock* clock) {
  return CloudClient(backend_base_url_from_environment(), cloud_http_timeout_from_environment(), std::move(http),
                     clock);
}

Expected<net::HttpResponse, CloudError> CloudClient::send_authorized(
    net::HttpRequest request, std::string_view token, std::stop_token stop,
    std::optional<std::chrono::milliseconds> timeout) const {
  if (!net::may_send_credentials(request.url)) {
    return CloudError::network("refusing to send credentials over plain http to a host outside this machine");
  }
  request.timeout = timeout.value_or(timeout_);
  request.headers.push_back({"Authorization", fmt::format("Bearer {}", token)});
  auto response = http_->send(request, stop);
  if (!response) return CloudError::network(transport_text(response.error()));
  return std::move(*response);
}

Expected<MintTokenResponse, CloudError> CloudClient::mint_token(std::string_view access_token,
                                                                std::string_view operation,
                                                                std::optional<std::uint64_t> estimated_seconds,
                                                                std::stop_token stop) const {
  std::string body;
  {
    json::ObjectWriter object(body);
    object.field_str("operation", operation);
    object.field_opt_u64("estimated_seconds", estimated_seconds);
    object.close();
  }
  net::HttpRequest request{.method = net::HttpMethod::Post, .url = base_url_ + "/api/cloud/token"};
  net::set_json_body(request, std::move(body));
  auto response = send_authorized(std::move(request), access_token, stop);
  if (!response) return response.error();

  switch (response->status) {
    case 200: {
      auto minted = read_mint_token_response(response->body);
      if (!minted) return CloudError::server(minted.error());
      return std::move(*minted);
    }
    case 401:
      // The body of a refused token may echo credentials: only its length is logged.
      if (response->body.empty()) {
        log::warn(kCloudTarget, "Cloud token mint unauthorized (401) with empty response body");
      } else {
        log::warn(kCloudTarget, "Cloud token mint unauthorized (401) response_bytes={}", response->body.size());
      }
      return CloudError::session_expired();
    case 503:
      return CloudError::service_unavailable(reply_body_excerpt(response->body));
    default:
      return CloudError::server(fmt::format("HTTP {}: {}", response->status, reply_body_excerpt(response->body)));
  }
}

std::string CloudClient::websocket_url(std::string_view path) const {
  std::string_view base = base_url_;
  while (base.ends_with('/')) base.remove_suffix(1);
  std::string url;
  if (base.starts_with("https://")) {
    url = "wss://" + std::string(base.substr(8));
  } else if (base.starts_with("http://")) {
    url = "ws://" + std::string(base.substr(7));
  } else {
    url = std::string(base);
  }
  url += path;
  return url;
}

std::optional<CloudError> ensure_account_unchanged(const contracts::AccountSession& session,
                                                   std::string_view expected_owner_key,
                                                   std::uint64_t expected_generation) {
  if (session.local_owner_key() == expected_owner_key && session.session_generation() == expected_generation) {
    return std::nullopt;
  }
  return CloudError::account_changed();
}

}  // namespace orlix::cloud
