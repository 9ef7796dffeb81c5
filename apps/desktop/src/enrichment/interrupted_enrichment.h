// Notes whose capture stored the transcript but whose enrichment never finished: the application quit while
// the enrichment was queued (queued work is dropped at shutdown) or running. Such a note is left pending or
// processing with its transcript and no metadata, outside the transcription queue; at the next start (the
// signed-out owner's notes) or when its account signs in (that account's notes) it is enriched as a retried
// pending note is, and completed. Only the current owner's notes are looked for.
//   app.runtime.run_blocking([&app] { resume_interrupted_enrichments(app); });   // at sign-in
//   resume_interrupted_enrichments_in_background(app);                           // at start
#pragma once

#include "app/app_handle.h"

namespace orlix::enrichment {

// Lists the notes and enriches them. Blocks (the database, the backend, the model): run it on the blocking pool.
void resume_interrupted_enrichments(const app::AppHandle& app);

// At start: lists the notes now, on the caller's thread (one query on the connection the start-up used, so a
// start with nothing to resume opens no second connection), and enriches them on the blocking pool.
void resume_interrupted_enrichments_in_background(const app::AppHandle& app);

}  // namespace orlix::enrichment
