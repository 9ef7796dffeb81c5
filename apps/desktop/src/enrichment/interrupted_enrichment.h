// Notes whose capture stored the transcript but whose enrichment never finished: the application quit while
// the enrichment was queued (queued work is dropped at shutdown) or running. Such a note is left pending or
// processing with its transcript and no metadata, outside the transcription queue; at the next start (the
// signed-out owner's notes) or when its account's scope is first made ready in a session (that account's
// notes) it is enriched as a retried pending note is, and completed.
//   resume_interrupted_enrichments(app, state.auth_store()->local_owner_key());
#pragma once

#include <string>

#include "app/app_handle.h"

namespace orlix::enrichment {

// Lists `owner_key`'s notes now and claims their transcription, on the caller's thread (one query on one
// connection, so that a start or a sign-in with nothing to resume opens no second connection and queues
// nothing); a note another pass holds (its capture's own enrichment still running) is left to it. Logs how
// many were claimed and enriches them on the blocking pool. Blocks on the database.
void resume_interrupted_enrichments(const app::AppHandle& app, std::string owner_key);

}  // namespace orlix::enrichment
