// The attempts of a backend call built to outlast a busy backend (formatting, batch transcription): a passing
// failure is retried up to four times after short growing waits; a 503 saying that the same request is still
// being processed is waited out longer, up to a limit of its own. One object per call, driven by its attempt loop:
//   RetriedCloudCall call(kFormatRetries, clock, stop);
//   for (;;) {
//     if (!call.wait_before_attempt()) return cancelled_call();
//     if (failed) { if (auto final = call.retry_or_fail(error)) return *final; continue; }
//     if (status != 200) { if (auto final = call.refused_reply(status, body)) return *final; continue; }
//   }
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "cloud/cloud_error.h"
#include "orlix/core/steady_clock.h"

namespace orlix::cloud {

// The wait before retry n (1, 2, ...): step × min(n, 6), at most `cap_ms`.
struct RetryBackoff {
  std::uint64_t step_ms;
  std::uint64_t cap_ms;
};

struct CloudRetryPolicy {
  std::string_view operation;  // as the log lines name it: "format", "transcription"
  RetryBackoff ordinary;       // after a passing failure
  RetryBackoff duplicate;      // after a "still processing" reply
  std::uint32_t max_duplicate_retries;
  bool (*is_duplicate_in_progress)(std::string_view body);
  std::string_view duplicate_request;  // how the final error names it: "Duplicate format request"
};

class RetriedCloudCall {
 public:
  RetriedCloudCall(const CloudRetryPolicy& policy, time::SteadyClock& clock, std::stop_token stop)
      : policy_(policy), clock_(clock), stop_(std::move(stop)) {}

  // True from the second attempt on.
  bool is_retry() const { return attempt_ > 0; }
  // Before every attempt but the first: logs "Retrying cloud <operation>" and waits. False when the call's stop
  // token cut the wait short.
  bool wait_before_attempt();
  // A passing failure (token mint, transport): none while another attempt is allowed, else the final error.
  std::optional<CloudError> retry_or_fail(CloudError error);
  // Any status but 200: none when the call tries again, else the error it returns. 401 is an expired session
  // (only the body's length is logged: it may echo credentials), 409 a conflict, a "still processing" 503 is
  // waited out, other 503s and passing upstream statuses are retried, anything else fails after its retries.
  std::optional<CloudError> refused_reply(int status, const std::string& body);

 private:
  const CloudRetryPolicy& policy_;
  time::SteadyClock& clock_;
  std::stop_token stop_;
  std::uint32_t attempt_ = 0;
  std::uint32_t duplicates_ = 0;
  bool duplicate_retry_ = false;
};

}  // namespace orlix::cloud
