/*
 * Ends the account's session under one lock: the generations move first, then the store forgets
 * the session, then live transcriptions stop and the window is told.
 */
#include "account/sign_out.h"

#include <mutex>
#include <shared_mutex>

#include "account/account_events.h"
#include "app/app_state.h"
#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "orlix/core/log.h"

namespace orlix::account {

void sign_out(const app::AppHandle& app) {
  const auto& state = app.state;
  auto& store = *state->auth_store();
  // accept_session_token holds this lock too, so a token being accepted finishes first and is then
  // cleared here.
  std::unique_lock transition(*store.session_transition_lock());
  state->capture().advance_privacy_generation();
  state->capture().advance_capture_generation();
  store.clear();
  for (const auto& live : state->live_sessions()) live->abort_active();
  emit_ignoring_failure(app, "clerk-transport-auth-cleared", json::Value());
  log::info(app::kAppTarget, "Clerk token cleared from backend");
}

}  // namespace orlix::account
