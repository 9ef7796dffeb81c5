// Signing out of the account on this device: the privacy and capture generations move on, so that work begun
// for the account drops its result instead of delivering it to whoever signs in next; the session store forgets
// the session and removes the durable transport header; every live transcription session is aborted; and the
// window hears "clerk-transport-auth-cleared". Nothing can refuse it.
//   sign_out(app);
// Holds the session-transition lock for the whole call; blocks on it, the keyring and the live sessions' aborts:
// call it from the blocking pool. Makes no network request.
#pragma once

#include "app/app_handle.h"

namespace orlix::account {

void sign_out(const app::AppHandle& app);

}  // namespace orlix::account
