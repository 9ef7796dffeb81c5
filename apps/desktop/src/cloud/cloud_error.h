// The error of every call to the application's backend. Its display texts reach the user through the
// commands:
//   "Not authenticated", "Session expired", "Account changed while the request was in flight",
//   "Privacy settings changed while the request was in flight", "Service unavailable: {}",
//   "Network error: {}", "Server error: {}"
// Network carries the HTTP client's text of a transport failure; ServiceUnavailable and Server carry a reply
// body or a message built from one. AccountChanged and PrivacyChanged come from the guards, never from the
// backend. NoSpeech is the backend's "error" event saying the audio held no speech: it displays as Server,
// and its kind is read once where the reply is parsed, so no caller searches the text.
#pragma once

#include <string>
#include <utility>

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
  static CloudError server(std::string detail) { return {Kind::Server, std::move(detail)}; }
  static CloudError no_speech(std::string detail) { return {Kind::NoSpeech, std::move(detail)}; }

  Kind kind() const { return kind_; }
  // The payload of ServiceUnavailable, Network, Server and NoSpeech; empty for the others.
  const std::string& detail() const { return detail_; }
  // The display text.
  std::string to_string() const;

  friend bool operator==(const CloudError&, const CloudError&) = default;

 private:
  explicit CloudError(Kind kind) : kind_(kind) {}
  CloudError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace orlix::cloud
