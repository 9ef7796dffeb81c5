// The error of every request to the sync service: the connection, the size of a reply, an HTTP status, or a
// reply that does not decode or fails its checks. Callers branch on kind(); code() is the stable text the sync
// commands return, to_string() the display text. Only the service's sanitised message (Conflict, Rejected)
// reaches a display text; nothing else of an error reply does.
//   return SyncApiError(SyncApiError::Kind::InvalidResponse);       // "invalid sync response"
//   return SyncApiError::network(NetworkErrorKind::Timeout);        // "sync network error: timeout"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orlix::sync {

// What went wrong on the way: a time-out, no connection at all, or a connection that failed later; or the
// request was given up because the application ends, which is no failure of the service or of the network.
enum class NetworkErrorKind { Timeout, Offline, Transport, GivenUp };

// "timeout", "offline", "transport" or "given_up".
std::string_view network_error_kind_text(NetworkErrorKind kind);

class SyncApiError {
 public:
  enum class Kind {
    AuthenticationExpired,   // "session_expired"
    DeviceRevoked,           // "device_revoked"
    DeviceNotRegistered,     // "device_unregistered"
    RecoveryRequired,        // "recovery_required"
    RecoveryCodeMismatch,    // "recovery_code_mismatch"
    DeviceForbidden,         // "device_forbidden"
    TemporarilyUnavailable,  // "service_unavailable"
    RateLimited,             // "rate_limited", with the seconds to wait
    Conflict,                // "server_conflict", with the service's message
    Rejected,                // "request_rejected", with the service's message
    Network,                 // "offline", with the network kind
    InvalidResponse,         // "invalid_response"
  };

  explicit SyncApiError(Kind kind) : kind_(kind) {}
  static SyncApiError rate_limited(std::uint64_t retry_after_seconds);
  static SyncApiError conflict(std::string message);
  static SyncApiError rejected(std::string message);
  static SyncApiError network(NetworkErrorKind kind);

  Kind kind() const { return kind_; }
  std::uint64_t retry_after_seconds() const { return retry_after_seconds_; }  // RateLimited only
  const std::string& message() const { return message_; }                     // Conflict and Rejected only
  NetworkErrorKind network_kind() const { return network_kind_; }             // Network only
  // Given up because the application ends: callers leave their retry bookkeeping as it was.
  bool given_up() const { return kind_ == Kind::Network && network_kind_ == NetworkErrorKind::GivenUp; }

  // The stable lower-case code listed beside each kind.
  std::string_view code() const;
  // "authentication expired", "encrypted sync is rate limited; retry after 60 seconds", ...
  std::string to_string() const;

  friend bool operator==(const SyncApiError&, const SyncApiError&) = default;

 private:
  Kind kind_;
  std::uint64_t retry_after_seconds_ = 0;
  std::string message_;
  NetworkErrorKind network_kind_ = NetworkErrorKind::Transport;
};

}  // namespace orlix::sync
