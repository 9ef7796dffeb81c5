// The post-meeting debrief of a transcribed note: its spoken debrief structured by the language model and kept
// under the note's "debrief" metadata, merged into the metadata as it is once the model has answered.
//   auto debrief = generate_note_debrief(state, note_id);  // the debrief, stored
// Blocks on the database and the model: call it from the blocking pool.
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "enrichment/enrichment_failure.h"
#include "orlix/ai/debrief.h"

namespace orlix::enrichment {

// The debrief of the current owner's note `note_id`, stored in its metadata without counting a content change.
// Fails as NotFound ("Note not found", also when the note went during the model call), InvalidInput ("Note has
// no transcription"), Failed ("AI processor not available", "Debrief generation failed: " and the model's
// error), or Store (a database error); a failure writes nothing.
EnrichmentResult<ai::DebriefResult> generate_note_debrief(const app::AppState& state, std::int64_t note_id);

}  // namespace orlix::enrichment
