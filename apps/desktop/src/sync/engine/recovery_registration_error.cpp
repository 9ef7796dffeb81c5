/*
 * Turns one remote refusal into the engine's own kind; the new error carries no remote details
 * along.
 */
#include "sync/engine/recovery_registration_error.h"

namespace orlix::sync::engine {

SyncEngineError map_recovery_registration_error(SyncEngineError error) {
  if (!error.is_remote(SyncApiError::Kind::RecoveryCodeMismatch)) return error;
  return SyncEngineError(SyncEngineError::Kind::RecoveryCodeMismatch);
}

}  // namespace orlix::sync::engine
