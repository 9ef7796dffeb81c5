// The error of every call to the application's backend. Its display texts reach the user through the
// commands:
//   "Not authenticated", "Session expired", "Account changed while the request was in flight",
//   "Privacy settings changed while the request was in flight", "Service unavailable: {}",
//   "Network error: {}", "Server error: {}"
// Network carries the HTTP client's text of a transport failure; ServiceUnavailable and Server carry a reply
// body or a message built from one. A Network or Server failure that a lower layer's error caused (an unreadable
// reply, a WAV that cannot be read) keeps that error whole under a fixed lead; its detail is the lead followed
// by the error's display text. AccountChanged and PrivacyChanged come from the guards, never from the
// backend. NoSpeech is the backend's "error" event saying the audio held no speech: it displays as Server,
// and its kind is read once where the reply is parsed, so no caller searches the text.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "orlix/core/error.h"

namespace orlix::cloud {

class CloudError {
 public:
  enum class Kind {
    NotAuthenticated,
    SessionExpired,
    AccountChanged,
    PrivacyChanged,
    ServiceUnavailable,
    Network,
    Server,
    NoSpeech,
  };

  static CloudError not_authenticated() { return CloudError(Kind::NotAuthenticated); }
  static CloudError session_expired() { return CloudError(Kind::SessionExpired); }
  static CloudError account_changed() { return CloudError(Kind::AccountChanged); }
  static CloudError privacy_changed() { return CloudError(Kind::PrivacyChanged); }
  static CloudError service_unavailable(std::string detail) { return {Kind::ServiceUnavailable, std::move(detail)}; }
  static CloudError network(std::string detail) { return {Kind::Network, std::move(detail)}; }
  static CloudError network(std::string lead, error::Error cause) {
    return {Kind::Network, std::move(lead), std::move(cause)};
  }
  static CloudError server(std::string detail) { return {Kind::Server, std::move(detail)}; }
  static CloudError server(error::Error cause) { return {Kind::Server, {}, std::move(cause)}; }
  static CloudError server(std::string lead, error::Error cause) {
    return {Kind::Server, std::move(lead), std::move(cause)};
  }
  static CloudError no_speech(std::string detail) { return {Kind::NoSpeech, std::move(detail)}; }

  Kind kind() const { return kind_; }
  // The payload of ServiceUnavailable, Network, Server and NoSpeech; empty for the others.
  std::string detail() const { return cause_ ? detail_ + cause_->to_string() : detail_; }
  // The lower layer's error this failure came from; null when there is none.
  const error::Error* cause() const { return cause_ ? &*cause_ : nullptr; }
  // The display text.
  std::string to_string() const;

  friend bool operator==(const CloudError&, const CloudError&) = default;

 private:
  explicit CloudError(Kind kind) : kind_(kind) {}
  CloudError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  CloudError(Kind kind, std::string lead, error::Error cause)
      : kind_(kind), detail_(std::move(lead)), cause_(std::move(cause)) {}

  Kind kind_;
  std::string detail_;  // the whole payload, or the lead before the cause's text
  std::optional<error::Error> cause_;
};

}  // namespace orlix::cloud
