/*
 * Translates backend client errors for the live session code: the switch picks the core error and
 * its text, and a failed mint wraps that same error with a kind telling whether the access token
 * was refused.
 */
#include "cloud_live/cloud_live_errors.h"

namespace orlix::cloud_live {

error::Error map_cloud_error(const cloud::CloudError& e) {
  using Kind = cloud::CloudError::Kind;
  switch (e.kind()) {
    case Kind::NotAuthenticated: return error::Error::service_unavailable("Not authenticated");
    case Kind::SessionExpired: return error::Error::service_unavailable("Session expired");
    case Kind::AccountChanged:
      return error::Error::service_unavailable("Account changed while the request was in flight");
    case Kind::PrivacyChanged: return error::Error::service_unavailable("Privacy settings changed while processing");
    case Kind::ServiceUnavailable: return error::Error::external_service(e.detail());
    case Kind::Network: return error::Error::network(e.detail());
    case Kind::Server:
    case Kind::NoSpeech: return error::Error::external_service(e.detail());
  }
  // Reached only by a kind that no case names; a new kind without a case would end up here.
  return error::Error::external_service(e.to_string());
}

StartFailure mint_failure(const cloud::CloudError& e) {
  // AccountChanged also maps to a service-unavailable error, yet counts as Failed: the kind is
  // read from the source error, not from the mapped one.
  const bool refused = e.kind() == cloud::CloudError::Kind::NotAuthenticated ||
                       e.kind() == cloud::CloudError::Kind::SessionExpired;
  return StartFailure(refused ? StartFailureKind::TokenRefused : StartFailureKind::Failed, map_cloud_error(e));
}

}  // namespace orlix::cloud_live
