// How an enrichment operation fails; the text shown for each travels beside it.
//   NotFound: "Note not found", "Main transcription not found", "Note not found after update", a repository's
//     "Not found: …".
//   InvalidInput: an edit or a run the note refuses ("Speaker id is invalid.", "Speaker name must be 80
//     characters or fewer.", "Note metadata is not an object", "speakerNames metadata is not an object", "This
//     note already has the maximum number of speaker names.", "Failed to save meeting: Validation error: …",
//     "Note has no transcription text to process").
//   Store: the database or the workout persistence failed ("Failed to save meeting: …", "Failed to begin
//     note/Fitness update: …", "Failed to remove workout history: …", a database error).
//   Failed: anything else (the AI processor's error, the budget's refusal, the session token's failure, the
//     account that moved during a run).
#pragma once

#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::enrichment {

enum class EnrichmentFailureKind { NotFound, InvalidInput, Store, Failed };
using EnrichmentFailure = RoomFailure<EnrichmentFailureKind>;
template <class T>
using EnrichmentResult = Expected<T, EnrichmentFailure>;

// A lower layer's error: NotFound when it names something missing, Store otherwise.
inline EnrichmentFailure store_failure(error::Error cause) {
  return failure_of(std::move(cause), EnrichmentFailureKind::NotFound, EnrichmentFailureKind::Store);
}

}  // namespace orlix::enrichment
