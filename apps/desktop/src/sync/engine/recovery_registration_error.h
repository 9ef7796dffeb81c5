// The registration failure a user can act on: a registration with a key that came from the user or from a
// rotation, refused because the key belongs to another realm, reads as RecoveryCodeMismatch. The service client
// already reads the service's refusal, by its error code or its conflict message, as that kind. Transient
// failures stay as they are, so a network fault never reads as a wrong code. Pure.
//   if (!registered) return engine::map_recovery_registration_error(registered.error());
#pragma once

#include "orlix/sync/sync_engine_error.h"

namespace orlix::sync::engine {

// Remote RecoveryCodeMismatch becomes RecoveryCodeMismatch; every other error is returned unchanged.
SyncEngineError map_recovery_registration_error(SyncEngineError error);

}  // namespace orlix::sync::engine
