// The audio assets this device replaced when it owned a key rotation (each recording's old asset, sealed under
// the old key, kept aside as its remote asset was detached): each is deleted from the service once a document
// the service holds refers to the recording's new asset, and forgotten then. Runs at the end of a sync run,
// after the push, so that an asset goes only after the acknowledgement; a deletion that fails on the way (no
// network, the service unavailable, the application ending) keeps the asset for the next run, one the service
// refuses (no such asset any more) is forgotten.
//   if (auto deleted = engine::delete_replaced_assets(context); !deleted) return deleted.error();
// Blocks on the network and the database: call it from the blocking pool, inside the run.
#pragma once

#include "sync/engine/sync_context.h"

namespace orlix::sync::engine {

// Database when the bookkeeping cannot be read or written; a request given up because the application ends
// as that Remote error. Other failures of a deletion are not the run's.
EngineResult<void> delete_replaced_assets(const SyncContext& context);

}  // namespace orlix::sync::engine
