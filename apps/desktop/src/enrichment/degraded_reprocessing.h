// The queue of notes whose enrichment fell back to the rules: the owner's newest such notes enriched again
// through an AI path, keeping the user's title, summary and tags (the AI only adds tags).
//   auto upgraded = retry_degraded_extractions(app, call.stop);  // how many notes an AI path upgraded
// Nothing to do, and no query, while the privacy settings keep the work on this machine or no AI path exists
// (no session token and no AI processor). Blocks on the database and the backend: run it on the blocking pool.
#pragma once

#include <cstdint>
#include <stop_token>

#include "app/app_handle.h"
#include "enrichment/enrichment_failure.h"

namespace orlix::enrichment {

// Runs reprocess_note_scoped over the 10 newest rule-enriched notes of the current owner, one after another; a
// note whose run fails is logged and skipped. Answers how many runs succeeded. Fails only as Store, when the
// notes cannot be listed ("Failed to query degraded notes: " and the database error's text).
EnrichmentResult<std::uint32_t> retry_degraded_extractions(const app::AppHandle& app, std::stop_token stop);

}  // namespace orlix::enrichment
