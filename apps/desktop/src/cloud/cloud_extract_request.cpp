// Extraction: a note's text turned into a title, summary, tags, action items and the like. Never retried:
// callers fall back to local extraction.
#include <fmt/format.h>

#include "cloud/cloud_client.h"
#include "cloud/cloud_extract_result.h"
#include "cloud/cloud_request_support.h"
#include "cloud/mint_token_response.h"
#include "orlix/core/log.h"
#include "orlix/json/writer.h"

namespace orlix::cloud {
namespace {

constexpr std::chrono::seconds kExtractTimeout{240};
constexpr std::string_view kExtractPaths[] = {"/api/cloud/extract", "/api/v1/cloud/extract"};

std::string extract_body(const CloudExtractRequest& request) {
  std::string body;
  json::ObjectWriter object(body);
  object.field_str("text", request.text);
  object.field_str("mode", request.mode.value_or("general"));
  object.field_opt_string("reference_date", request.reference_date);
  object.field_opt_string("content_type_hint", request.content_type_hint);
  object.field_opt_string("meeting_template", request.meeting_template);
  object.close();
  return body;
}

}  // namespace

Expected<CloudExtractResult, CloudError> CloudClient::extract_with_mode_at_date_validated(
    std::string_view access_token, const CloudExtractRequest& request, const CloudValidator& validator,
    std::stop_token stop) const {
  if (auto refused = validator()) return *refused;
  const std::string key = new_idempotency_key();
  std::string_view base = base_url_;
  while (base.ends_with('/')) base.remove_suffix(1);

  auto minted = mint_token(access_token, "format", std::nullopt, stop);
  if (!minted) return minted.error();
  if (auto refused = validator()) return *refused;
  const std::string body = extract_body(request);

  for (auto path : kExtractPaths) {
    if (auto refused = validator()) return *refused;
    net::HttpRequest post{.method = net::HttpMethod::Post, .url = std::string(base) + std::string(path),
                          .headers = {{"X-Idempotency-Key", key}}};
    net::set_json_body(post, body);
    auto response = send_authorized(std::move(post), minted->token, stop, kExtractTimeout);
    if (!response) return response.error();
    const int status = response->status;
    if (status == 200) {
      auto result = read_cloud_extract_result(
          {reinterpret_cast<const std::uint8_t*>(response->body.data()), response->body.size()});
      if (!result) return CloudError::server(result.error());
      return std::move(*result);
    }
    if (status == 401) return CloudError::session_expired();
    if (status == 404) {
      log::debug(kCloudTarget, "Cloud extract endpoint not found endpoint={}", path);
      continue;
    }
    if (status == 409) return CloudError::service_unavailable("Extraction request is already processing.");
    if (is_transient_upstream_status(status)) {
      return CloudError::service_unavailable(reply_body_excerpt(response->body));
    }
    return CloudError::server(fmt::format("HTTP {}: {}", status, reply_body_excerpt(response->body)));
  }
  return CloudError::server("Cloud extraction endpoint is unavailable; deploy the current backend.");
}

}  // namespace orlix::cloud
