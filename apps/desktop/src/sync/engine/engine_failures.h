// A reply of the sync service that does not answer what was asked.
#pragma once

#include "orlix/sync/sync_engine_error.h"

namespace orlix::sync::engine {

inline SyncEngineError invalid_response() { return SyncEngineError(SyncApiError(SyncApiError::Kind::InvalidResponse)); }

}  // namespace orlix::sync::engine
