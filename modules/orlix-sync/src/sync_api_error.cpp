/*
 * Describes why a sync request failed, as a kind plus the detail that kind needs. The factories
 * build the four kinds that carry a detail: a delay, a message or a network cause. code() gives a
 * fixed identifier for programs, and to_string() gives a sentence for people that includes the
 * detail.
 */
#include "orlix/sync/sync_api_error.h"

#include <utility>

namespace orlix::sync {

std::string_view network_error_kind_text(NetworkErrorKind kind) {
  switch (kind) {
    case NetworkErrorKind::Timeout: return "timeout";
    case NetworkErrorKind::Offline: return "offline";
    case NetworkErrorKind::Transport: return "transport";
    case NetworkErrorKind::GivenUp: return "given_up";
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler that warns
  // about unhandled enumerators can point at a newly added one.
  return "transport";
}

// The delay is stored as given; limiting it is up to the caller.
SyncApiError SyncApiError::rate_limited(std::uint64_t retry_after_seconds) {
  SyncApiError e(Kind::RateLimited);
  e.retry_after_seconds_ = retry_after_seconds;
  return e;
}

SyncApiError SyncApiError::conflict(std::string message) {
  SyncApiError e(Kind::Conflict);
  e.message_ = std::move(message);
  return e;
}

SyncApiError SyncApiError::rejected(std::string message) {
  SyncApiError e(Kind::Rejected);
  e.message_ = std::move(message);
  return e;
}

SyncApiError SyncApiError::network(NetworkErrorKind kind) {
  SyncApiError e(Kind::Network);
  e.network_kind_ = kind;
  return e;
}

// The views point to string literals, so they outlive the error object. All network failures share
// the code "offline": a Timeout gives "offline" here, and its cause shows only in to_string(), as
// "sync network error: timeout".
std::string_view SyncApiError::code() const {
  switch (kind_) {
    case Kind::AuthenticationExpired: return "session_expired";
    case Kind::DeviceRevoked: return "device_revoked";
    case Kind::DeviceNotRegistered: return "device_unregistered";
    case Kind::RecoveryRequired: return "recovery_required";
    case Kind::RecoveryCodeMismatch: return "recovery_code_mismatch";
    case Kind::DeviceForbidden: return "device_forbidden";
    case Kind::TemporarilyUnavailable: return "service_unavailable";
    case Kind::RateLimited: return "rate_limited";
    case Kind::Conflict: return "server_conflict";
    case Kind::Rejected: return "request_rejected";
    case Kind::Network: return "offline";
    case Kind::InvalidResponse: return "invalid_response";
  }
  return "invalid_response";
}

// The stored message is appended unchanged after the colon. For a delay of 60 the text ends in
// "retry after 60 seconds".
std::string SyncApiError::to_string() const {
  switch (kind_) {
    case Kind::AuthenticationExpired: return "authentication expired";
    case Kind::DeviceRevoked: return "this sync device has been revoked";
    case Kind::DeviceNotRegistered: return "this sync device is not registered";
    case Kind::RecoveryRequired: return "this sync device requires recovery";
    case Kind::RecoveryCodeMismatch: return "the recovery code does not match this encrypted realm";
    case Kind::DeviceForbidden: return "this device is not allowed to sync";
    case Kind::TemporarilyUnavailable: return "encrypted sync is temporarily unavailable";
    case Kind::RateLimited:
      return "encrypted sync is rate limited; retry after " + std::to_string(retry_after_seconds_) + " seconds";
    case Kind::Conflict: return "sync request conflicted: " + message_;
    case Kind::Rejected: return "sync request was rejected: " + message_;
    case Kind::Network: return "sync network error: " + std::string(network_error_kind_text(network_kind_));
    case Kind::InvalidResponse: return "invalid sync response";
  }
  return "invalid sync response";
}

}  // namespace orlix::sync
