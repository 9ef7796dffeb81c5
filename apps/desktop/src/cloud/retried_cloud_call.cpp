/*
 * Counts the attempts of one backend call and decides after each failure whether another follows.
 * The failure methods return nothing to ask for a new attempt, having first raised the attempt
 * count and recorded which backoff applies; the next wait_before_attempt reads both. A returned
 * error is final.
 */
#include "cloud/retried_cloud_call.h"

#include <algorithm>

#include <fmt/format.h>

#include "cloud/cloud_request_support.h"
#include "orlix/core/log.h"

namespace orlix::cloud {
namespace {

constexpr std::uint32_t kMaxOrdinaryRetries = 4;

// Staying at the maximum matters for the attempt count: wrapped to 0 it would read as a first
// attempt and skip the wait.
std::uint32_t saturating_increment(std::uint32_t n) { return n == UINT32_MAX ? n : n + 1; }

}  // namespace

bool RetriedCloudCall::wait_before_attempt() {
  if (attempt_ == 0) return true;
  const RetryBackoff& backoff = duplicate_retry_ ? policy_.duplicate : policy_.ordinary;
  const std::uint64_t steps = std::min<std::uint32_t>(attempt_, 6);
  // With a step of 500 ms and a cap of 2000 ms, attempt 3 waits 1500 ms, while attempt 5 comes to
  // 2500 and waits 2000.
  const std::uint64_t delay_ms = std::min(backoff.step_ms * steps, backoff.cap_ms);
  log::info(kCloudTarget, "Retrying cloud {} attempt={} duplicate_retry={} delay_ms={}", policy_.operation, attempt_,
            duplicate_retry_, delay_ms);
  return wait_before_retry(clock_, std::chrono::milliseconds(delay_ms), stop_);
}

std::optional<CloudError> RetriedCloudCall::retry_or_fail(CloudError error) {
  // Duplicate waits raise the same count, so an ordinary failure that follows four of them is
  // returned at once.
  if (attempt_ >= kMaxOrdinaryRetries) return error;
  ++attempt_;
  duplicate_retry_ = false;
  return std::nullopt;
}

std::optional<CloudError> RetriedCloudCall::refused_reply(int status, const std::string& body) {
  if (status == 401) {
    if (body.empty()) {
      log::warn(kCloudTarget, "Cloud {} unauthorized (401) with empty response body", policy_.operation);
    } else {
      log::warn(kCloudTarget, "Cloud {} unauthorized (401) response_bytes={}", policy_.operation, body.size());
    }
    return CloudError::session_expired();
  }
  if (status == 409) return CloudError::server("Duplicate request conflict: " + reply_body_excerpt(body));
  // Tested before the plain 503 below, which would spend the ordinary retries on a request still
  // being processed.
  if (status == 503 && policy_.is_duplicate_in_progress(body)) {
    duplicates_ = saturating_increment(duplicates_);
    // With a limit of 3, the first three such replies are waited out and the fourth ends the call.
    if (duplicates_ > policy_.max_duplicate_retries) {
      return CloudError::service_unavailable(fmt::format("{} still processing after {} retries: {}",
                                                         policy_.duplicate_request, policy_.max_duplicate_retries,
                                                         reply_body_excerpt(body)));
    }
    attempt_ = saturating_increment(attempt_);
    duplicate_retry_ = true;
    return std::nullopt;
  }
  if (status == 503) return retry_or_fail(CloudError::service_unavailable(reply_body_excerpt(body)));
  if (is_transient_upstream_status(status)) {
    return retry_or_fail(
        CloudError::service_unavailable(fmt::format("Transient upstream HTTP {}: {}", status, reply_body_excerpt(body))));
  }
  return retry_or_fail(CloudError::server(fmt::format("HTTP {}: {}", status, reply_body_excerpt(body))));
}

}  // namespace orlix::cloud
