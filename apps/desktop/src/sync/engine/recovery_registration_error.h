// The registration failure a user can act on: a registration with a key that came from the user or from a
// rotation, refused because the key belongs to another realm, reads as RecoveryCodeMismatch whether the service
// says so by its error code or only by its conflict message. Transient failures stay as they are, so a network
// fault never reads as a wrong code. Pure.
//   if (!registered) return engine::map_recovery_registration_error(registered.error());
#pragma once

#include "orlix/sync/sync_engine_error.h"

namespace orlix::sync::engine {

// Remote RecoveryCodeMismatch, and Remote Conflict whose message (ASCII letters lower-cased) holds "recovery key
// does not match", become RecoveryCodeMismatch; every other error is returned unchanged.
SyncEngineError map_recovery_registration_error(SyncEngineError error);

}  // namespace orlix::sync::engine
