// Formatting: a transcript or dictated text cleaned up by the backend. Built to outlast a busy backend: it
// retries passing failures with short growing waits, and waits longer when the backend says that the same
// request is still being processed.
#include "cloud/cloud_client.h"
#include "cloud/cloud_format_result.h"
#include "cloud/cloud_request_support.h"
#include "cloud/mint_token_response.h"
#include "cloud/retried_cloud_call.h"
#include "orlix/json/writer.h"

namespace orlix::cloud {
namespace {

// A duplicate waits 700 ms × n with no cap of its own (n stops growing at 6).
constexpr CloudRetryPolicy kFormatRetries{.operation = "format",
                                          .ordinary = {.step_ms = 450, .cap_ms = 2000},
                                          .duplicate = {.step_ms = 700, .cap_ms = 700 * 6},
                                          .max_duplicate_retries = 6,
                                          .is_duplicate_in_progress = is_duplicate_format_in_progress_response,
                                          .duplicate_request = "Duplicate format request"};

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
  RetriedCloudCall call(kFormatRetries, *clock_, stop);

  for (;;) {
    if (!call.wait_before_attempt()) return cancelled_call();
    if (auto refused = validator()) return *refused;

    auto minted = mint_token(access_token, "format", std::nullopt, stop);
    if (!minted) {
      if (minted.error().kind() == CloudError::Kind::SessionExpired || stop.stop_requested()) return minted.error();
      if (auto final_error = call.retry_or_fail(minted.error())) return *final_error;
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
      if (auto final_error = call.retry_or_fail(response.error())) return *final_error;
      continue;
    }
    if (response->status == 200) {
      const std::string& reply = response->body;
      auto result = read_cloud_format_result({reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()});
      if (!result) return CloudError::server(result.error());
      return std::move(*result);
    }
    if (auto final_error = call.refused_reply(response->status, response->body)) return *final_error;
  }
}

}  // namespace orlix::cloud
