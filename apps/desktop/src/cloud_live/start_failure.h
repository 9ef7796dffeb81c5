// How the start of a relayed live session can fail: the kind its callers act on, with the failure's display
// text (the mint's, the relay's or the slot's error, unchanged) carried beside it.
//   if (!started && started.error().kind() == StartFailureKind::TokenRefused) ...   // retry with a fresh token
#pragma once

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::cloud_live {

enum class StartFailureKind {
  TokenRefused,  // the backend refused the access token: the mint answered "Not authenticated" or "Session
                 // expired", or the relay declined the handshake with HTTP 401; a refreshed token may start it
  Failed,        // anything else: the relay could not be reached or refused otherwise, the start was overtaken,
                 // a session was already active, or the start timed out
};

using StartFailure = RoomFailure<StartFailureKind>;

template <class T>
using StartResult = Expected<T, StartFailure>;

}  // namespace orlix::cloud_live
