#include "sync/engine/recovery_registration_error.h"

#include "orlix/core/ascii_case.h"

namespace orlix::sync::engine {

SyncEngineError map_recovery_registration_error(SyncEngineError error) {
  const SyncApiError* remote = error.remote();
  if (remote == nullptr) return error;
  const bool mismatch =
      remote->kind() == SyncApiError::Kind::RecoveryCodeMismatch ||
      (remote->kind() == SyncApiError::Kind::Conflict &&
       text::to_ascii_lowercase(remote->message()).find("recovery key does not match") != std::string::npos);
  return mismatch ? SyncEngineError(SyncEngineError::Kind::RecoveryCodeMismatch) : error;
}

}  // namespace orlix::sync::engine
