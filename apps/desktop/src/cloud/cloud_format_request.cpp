// Formatting: a transcript or dictated text cleaned up by the backend. Built to outlast a busy backend: it
// retries passing failures with short growing waits, and waits longer when the backend says that the same
// request is still being processed.
#include <algorithm>

#include <fmt/format.h>

#include "cloud/cloud_client.h"
#include "cloud/cloud_format_result.h"
#include "cloud/cloud_request_support.h"
#include "cloud/mint_token_response.h"
#include "orlix/core/log.h"
#include "orlix/json/writer.h"

namespace orlix::cloud {
namespace {

constexpr std::uint32_t kMaxOrdinaryRetries = 4;
constexpr std::uint32_t kMaxDuplicateRetries = 6;

void write_opt_string(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    json::write_string(out, *text);
  } else {
    json::write_null(out);
  }
}

std::string format_body(const CloudFormatRequest& request) {
  std::string body;
  json::ObjectWriter object(body);
  object.field_str("text", request.text);
  {
    auto& out = object.key("context");
    json::ObjectWriter context(out);
    context.field_opt_string("app", request.context.app);
    context.field_opt_string("bundleId", request.context.bundle_id);
    context.field_opt_string("windowTitle", request.context.window_title);
    context.field_opt_string("webUrl", request.context.web_url);
    context.field_opt_string("targetHint", request.context.target_hint);
    context.field_opt_string("clipboard", request.context.clipboard);
    context.field_opt_string("selection", request.context.selection);
    context.close();
  }
  object.field_opt_string("mode", request.mode);
  {
    auto& out = object.key("cleanup");
    json::ObjectWriter cleanup(out);
    auto& rules = cleanup.key("rules");
    if (request.rules) {
      rules += '[';
      for (std::size_t i = 0; i < request.rules->size(); ++i) {
        if (i > 0) rules += ',';
        json::write_string(rules, (*request.rules)[i]);
      }
      rules += ']';
    } else {
      json::write_null(rules);
    }
    write_opt_string(cleanup.key("tone"), request.tone);
    write_opt_string(cleanup.key("custom"), request.custom);
    cleanup.close();
  }
  object.close();
  return body;
}

}  // namespace

bool is_duplicate_format_in_progress_response(std::string_view body) {
  return !body.empty() &&
         body_mentions(body, {"duplicate request is still processing", "duplicate format request still in progress"});
}

Expected<CloudFormatResult, CloudError> CloudClient::format_with_validator(const CloudFormatRequest& request,
                                                                           std::string_view access_token,
                                                                           const CloudValidator& validator,
                                                                           std::stop_token stop) const {
  if (auto refused = validator()) return *refused;
  const std::string key = new_idempotency_key();
  const std::string body = format_body(request);
  std::uint32_t attempt = 0;
  std::uint32_t duplicates = 0;
  bool duplicate_retry = false;

  for (;;) {
    if (attempt > 0) {
      const std::uint32_t m = std::min<std::uint32_t>(attempt, 6);
      const std::uint64_t delay_ms = duplicate_retry ? 700ull * m : std::min<std::uint64_t>(450ull * m, 2000);
      log::info(kCloudTarget, "Retrying cloud format attempt={} duplicate_retry={} delay_ms={}", attempt,
                duplicate_retry, delay_ms);
      if (!wait_before_retry(*clock_, std::chrono::milliseconds(delay_ms), stop)) return cancelled_call();
    }
    if (auto refused = validator()) return *refused;

    // An ordinary failure: retried while the attempt counter allows it, else final.
    std::optional<CloudError> final_error;
    auto retry_or_fail = [&](CloudError error) {
      if (attempt > kMaxOrdinaryRetries - 1) {
        final_error = std::move(error);
      } else {
        ++attempt;
        duplicate_retry = false;
      }
    };

    auto minted = mint_token(access_token, "format", std::nullopt, stop);
    if (!minted) {
      if (minted.error().kind() == CloudError::Kind::SessionExpired || stop.stop_requested()) return minted.error();
      retry_or_fail(minted.error());
      if (final_error) return *final_error;
      continue;
    }
    if (auto refused = validator()) return *refused;
    net::HttpRequest post{.method = net::HttpMethod::Post, .url = base_url_ + "/api/cloud/format",
                          .headers = {{"X-Idempotency-Key", key}}};
    net::set_json_body(post, body);
    if (auto refused = validator()) return *refused;
    auto response = send_authorized(std::move(post), minted->token, stop);
    if (!response) {
      if (stop.stop_requested()) return response.error();
      retry_or_fail(response.error());
      if (final_error) return *final_error;
      continue;
    }

    const int status = response->status;
    std::string& reply = response->body;
    if (status == 200) {
      auto result = read_cloud_format_result({reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()});
      if (!result) return CloudError::server(result.error().to_string());
      return std::move(*result);
    }
    if (status == 401) {
      // The body of a refused token may echo credentials: only its length is logged.
      if (reply.empty()) {
        log::warn(kCloudTarget, "Cloud format unauthorized (401) with empty response body");
      } else {
        log::warn(kCloudTarget, "Cloud format unauthorized (401) response_bytes={}", reply.size());
      }
      return CloudError::session_expired();
    }
    if (status == 409) return CloudError::server("Duplicate request conflict: " + reply);
    if (status == 503 && is_duplicate_format_in_progress_response(reply)) {
      duplicates = duplicates == UINT32_MAX ? duplicates : duplicates + 1;
      if (duplicates > kMaxDuplicateRetries) {
        return CloudError::service_unavailable(
            fmt::format("Duplicate format request still processing after {} retries: {}", kMaxDuplicateRetries, reply));
      }
      attempt = attempt == UINT32_MAX ? attempt : attempt + 1;
      duplicate_retry = true;
      continue;
    }
    if (status == 503) {
      retry_or_fail(CloudError::service_unavailable(reply));
    } else if (is_transient_upstream_status(status)) {
      retry_or_fail(CloudError::service_unavailable(fmt::format("Transient upstream HTTP {}: {}", status, reply)));
    } else {
      retry_or_fail(CloudError::server(fmt::format("HTTP {}: {}", status, reply)));
    }
    if (final_error) return *final_error;
  }
}

}  // namespace orlix::cloud
