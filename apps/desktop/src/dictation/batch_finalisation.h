// The batch stage of a dictation's finalisation, whose outcome is final: the recording goes to the backend
// (one retry after an expired session, with a refreshed token), and every cloud failure falls back to the
// local engine when there is one, else to the service's own configured transcription. Each call is raced
// against its budget under the privacy guard.
//   return finalise_batch(context);
// Blocks (upload, local engine).
#pragma once

#include "dictation/finalisation_context.h"

namespace orlix::dictation {

DictationTranscriptOutcome finalise_batch(FinalisationContext& context);

}  // namespace orlix::dictation
