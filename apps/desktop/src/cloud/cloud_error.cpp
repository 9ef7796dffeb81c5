#include "cloud/cloud_error.h"

namespace orlix::cloud {

std::string CloudError::to_string() const {
  switch (kind_) {
    case Kind::NotAuthenticated: return "Not authenticated";
    case Kind::SessionExpired: return "Session expired";
    case Kind::AccountChanged: return "Account changed while the request was in flight";
    case Kind::PrivacyChanged: return "Privacy settings changed while the request was in flight";
    case Kind::ServiceUnavailable: return "Service unavailable: " + detail();
    case Kind::Network: return "Network error: " + detail();
    case Kind::Server:
    case Kind::NoSpeech: return "Server error: " + detail();
  }
  return "Server error: " + detail();
}

}  // namespace orlix::cloud
