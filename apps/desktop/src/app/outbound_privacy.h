// The one check of the privacy switches before the user's words leave the machine in clear (an extraction,
// a formatting or a question sent to the backend). Encrypted sync is not such a call.
//   if (!app::allows_outbound_text(state.agent().config_copy().privacy)) return local_fallback();
#pragma once

#include "orlix/agent/config.h"

namespace orlix::app {

// True unless offline-only or confirm-each-call is on.
constexpr bool allows_outbound_text(const agent::PrivacyConfig& privacy) {
  return !privacy.offline_only && !privacy.confirm_api_calls;
}

}  // namespace orlix::app
