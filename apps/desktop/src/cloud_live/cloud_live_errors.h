// How the relay's failures become the core's Error, and a failed token mint a start's failure.
#pragma once

#include "cloud/cloud_error.h"
#include "cloud_live/start_failure.h"
#include "orlix/core/error.h"

namespace orlix::cloud_live {

// NotAuthenticated, SessionExpired, AccountChanged and PrivacyChanged become "Service not available: ..."
// with a fixed text; ServiceUnavailable and Server become external-service errors and Network a network error,
// each with the backend client's detail text.
error::Error map_cloud_error(const cloud::CloudError& e);

// The mint's failure as a start's: TokenRefused for NotAuthenticated and SessionExpired, Failed otherwise;
// the text is map_cloud_error's.
StartFailure mint_failure(const cloud::CloudError& e);

// An owned copy with the same display text, inner causes turned into their texts (a JSON failure reads
// "Parse error: ..."), for handing a reader's failure to the stop.
inline error::Error map_core_error_ref(const error::Error& e) { return error::to_text_copy(e); }

}  // namespace orlix::cloud_live
