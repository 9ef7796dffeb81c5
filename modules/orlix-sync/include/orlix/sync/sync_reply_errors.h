// How a failed reply of the sync service becomes a SyncApiError: the caps on reply bodies, the sanitising of an
// error body, the Retry-After delay, and the classification of statuses and service error codes. The client
// reads the bodies; everything here is pure. Codes are compared exactly; messages by ASCII-lower-cased
// substring.
//   auto body = api::safe_error_response(error_text);            // {message, code}
//   return api::error_for_status(status, api::retry_after_seconds(header), error_text);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/sync/sync_api_error.h"

namespace orlix::sync::api {

inline constexpr std::size_t kSyncReplyBodyLimit = 33'554'432;  // a 2xx body
inline constexpr std::size_t kSyncErrorBodyLimit = 1'024;       // any other body

// All that is kept of an error reply.
struct SafeErrorBody {
  std::string message;              // "request rejected" when the reply carries no usable message
  std::optional<std::string> code;  // the service's error code, when it has one of 1 to 80 characters
  friend bool operator==(const SafeErrorBody&, const SafeErrorBody&) = default;
};

// The first 1,024 characters of `text` read as one JSON object: "error" (a string not blank and at most 80
// characters) is the code, "message" (a string not blank) the message, both kept untrimmed. No text, text that
// is not one JSON object, or an object without them gives "request rejected" and no code.
SafeErrorBody safe_error_response(std::optional<std::string_view> text);

// The seconds to wait from the first Retry-After value: an optional "+" and ASCII digits only, 0 read as 1 and
// anything above 3,600 as 3,600; absent, anything else or an overflow gives 60.
std::uint64_t retry_after_seconds(std::optional<std::string_view> header_value);

// A 403: the codes "sync_device_revoked", "sync_recovery_required", "sync_device_unregistered", then the
// trimmed message's words ("revoked"; "recovery" and "required"; "not registered" or "registered again"),
// else DeviceForbidden.
SyncApiError classify_forbidden(const std::optional<std::string>& code, std::string_view message);

// A 409: the code "sync_recovery_code_mismatch" or a message holding "recovery key does not match" is
// RecoveryCodeMismatch; anything else a Conflict with the message as received.
SyncApiError classify_conflict(const std::optional<std::string>& code, std::string message);

// The error of a status outside 200..299, with the error body when it could be read within
// kSyncErrorBodyLimit bytes (a body that is not valid UTF-8 counts as none): 401 AuthenticationExpired, 403 and 409 as above, 429 RateLimited
// after `retry_after` seconds, 503 TemporarilyUnavailable, any other 4xx Rejected with the sanitised message,
// anything else TemporarilyUnavailable.
SyncApiError error_for_status(int status, std::uint64_t retry_after, std::optional<std::string_view> error_body);

}  // namespace orlix::sync::api
