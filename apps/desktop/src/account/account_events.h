// The events the account's session changes announce to the window. An event that cannot be delivered changes
// nothing of the session, so its failure is ignored.
//   emit_ignoring_failure(app, "clerk-transport-auth-cleared", json::Value());
#pragma once

#include <string_view>

#include "app/app_handle.h"
#include "orlix/json/value.h"

namespace orlix::account {

inline void emit_ignoring_failure(const app::AppHandle& app, std::string_view event, const json::Value& payload) {
  (void)app.platform.events.emit(event, payload);
}

}  // namespace orlix::account
