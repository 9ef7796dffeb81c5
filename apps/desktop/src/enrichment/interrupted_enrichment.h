// Notes whose capture stored the transcript but whose enrichment never finished: the application quit while
// the enrichment was queued (queued work is dropped at shutdown) or running. Such a note is left pending or
// processing with its transcript and no metadata, outside the transcription queue; at the next start (the
// signed-out owner's notes) or when its account signs in (that account's notes) it is enriched as a retried
// pending note is, and completed. Only the current owner's notes are looked for.
//   app.runtime.run_blocking([&app] { resume_interrupted_enrichments(app); });
// Blocks (the database, the backend, the model): run it on the blocking pool.
#pragma once

#include "app/app_handle.h"

namespace orlix::commands {

void resume_interrupted_enrichments(const app::AppHandle& app);

}  // namespace orlix::commands
