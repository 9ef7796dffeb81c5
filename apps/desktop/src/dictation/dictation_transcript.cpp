/*
 * Tries the sources of a transcript in order of preference: direct live session, relayed session,
 * batch. All stages share one FinalisationContext, which takes over the request's recording,
 * owner, run id and stop token. A live stage that yields nothing passes control to the next, while
 * the batch stage always gives the final outcome.
 */
#include "dictation/dictation_transcript.h"

#include <utility>

#include "app/privacy_settings.h"
#include "dictation/batch_finalisation.h"
#include "dictation/dictation_start_support.h"
#include "dictation/finalisation_context.h"
#include "dictation/live_finalisation.h"

namespace orlix::dictation {

TranscriptFailure no_speech_failure() {
  return TranscriptFailure(TranscriptFailureKind::NoSpeech, std::string(kNoSpeech));
}

TranscriptFailure stopped_failure() {
  return TranscriptFailure(TranscriptFailureKind::Stopped,
                           "Transcription stopped. The audio was saved and can be retried.");
}

DictationTranscriptOutcome stop_recording_internal(app::AppHandle& app, DictationTranscriptRequest request) {
  // Checked before anything is moved or waited for: a privacy change since the capture ends the
  // run here with the retry text.
  if (auto moved = ensure_privacy_generation_current(*app.state, request.captured_privacy_generation)) {
    return retryable_failure(*moved);
  }
  FinalisationContext context{.app = app,
                              .recording = std::move(request.recording),
                              .owner = std::move(request.owner),
                              .run_id = std::move(request.run_id),
                              .captured_privacy_generation = request.captured_privacy_generation,
                              .stop = std::move(request.stop),
                              .transcription = std::move(request.transcription)};
  // Set after the context is built, as the budgets depend on the duration it reports.
  context.budgets = finalisation_budgets(context.duration_ms());
  if (context.transcription) {
    context.local_engine_available = context.transcription->has_local_model();
    context.language = context.transcription->config().language;
  }
  // The words go to the backend only while the privacy settings allow it, whatever the caller says.
  if (request.offline_only || app::outbound_calls_blocked(*app.state)) {
    context.force_local = true;
    context.local_fallback_reason = "offline_only";
  }
  if (request.direct_live) {
    // An empty result means this stage settled nothing and the next may try; a filled one ends the
    // run.
    if (auto done = finalise_live(context, LiveStage::Direct, direct_final(std::move(request.direct_live)))) {
      return std::move(*done);
    }
  }
  if (request.cloud_live) {
    if (auto done = finalise_live(context, LiveStage::CloudRelay, relay_final(std::move(*request.cloud_live)))) {
      return std::move(*done);
    }
  }
  return finalise_batch(context);
}

}  // namespace orlix::dictation
