// How the application core's own operations fail (the session's token renewal, the account's deletion, the
// agent configuration's save and its interaction logs); the text shown for each travels beside its kind.
//   AccountChanged: "account_changed" (another session began before the deletion was sent).
//   NotSignedIn: "You must be signed in to delete your account."
//   Network: the request never got an answer ("Token refresh network error: …",
//     "Account deletion request failed: …").
//   Refused: the backend answered with an error status ("Account deletion failed (…)[: …]").
//   InvalidReply: the backend's answer cannot be read ("Invalid refresh response: …",
//     "Invalid account deletion response: …").
//   NoStorage: kStorageLayoutNotInitialized, or "Failed to save config: " before it.
//   Config: the configuration file could not be written (its error, or it after "Failed to save config: ").
#pragma once

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::app {

enum class AppFailureKind { AccountChanged, NotSignedIn, Network, Refused, InvalidReply, NoStorage, Config };
using AppFailure = RoomFailure<AppFailureKind>;
template <class T>
using AppResult = Expected<T, AppFailure>;

}  // namespace orlix::app
