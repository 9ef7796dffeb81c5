// How the relay's failures become the core's Error. The dictation sessions recognise an authentication failure
// of a start by the texts of map_cloud_error ("Not authenticated", "Session expired").
#pragma once

#include "cloud/cloud_error.h"
#include "orlix/core/error.h"

namespace orlix::cloud_live {

// NotAuthenticated, SessionExpired, AccountChanged and PrivacyChanged become "Service not available: ..."
// with a fixed text; ServiceUnavailable and Server become external-service errors and Network a network error,
// each with the backend client's detail text.
error::Error map_cloud_error(const cloud::CloudError& e);

// An owned copy with the same display text, inner causes turned into their texts (a JSON failure reads
// "Parse error: ..."), for handing a reader's failure to the stop.
inline error::Error map_core_error_ref(const error::Error& e) { return error::to_text_copy(e); }

}  // namespace orlix::cloud_live
