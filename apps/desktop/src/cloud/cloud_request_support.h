// What the backend calls share: the log target, the text of a transport failure, the idempotency key, the
// wait between attempts and the status classes that count as a passing upstream failure.
#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "cloud/cloud_error.h"
#include "orlix/core/error.h"
#include "orlix/core/steady_clock.h"

namespace orlix::cloud {

inline constexpr std::string_view kCloudTarget = "orlix_desktop::cloud";

// The message of a transport failure without the error kind's own prefix ("Network error: ").
std::string transport_text(const error::Error& e);

// A new idempotency key: a random version-4 UUID, lowercase and hyphenated.
std::string new_idempotency_key();

// The error of a call that its stop token ended.
CloudError cancelled_call();

// Sleeps `delay` on `clock`; false when `stop` (or the clock's owner shutting down) cut the wait short.
bool wait_before_retry(time::SteadyClock& clock, std::chrono::milliseconds delay, std::stop_token stop);

// 500, 502, 503, 504 and 520 to 524: an upstream that may answer on the next attempt.
bool is_transient_upstream_status(int status);

// What of a refused reply's body goes into an error or a log line: its first 200 characters with control
// characters escaped, followed by "…" when it was longer. A whole body could be large or echo what was sent.
std::string reply_body_excerpt(std::string_view body);

// True when `body`, ASCII-lowercased, contains any of `phrases`.
bool body_mentions(std::string_view body, std::initializer_list<std::string_view> phrases);

}  // namespace orlix::cloud
