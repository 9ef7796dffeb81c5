/*
 * Maps three kinds of lower-layer failure onto one reason for the capture code. Each overload
 * tests for the cases with a reason of their own and lets the rest fall to Failed, passing the
 * source failure or a text along with the reason.
 */
#include "capture/transcription_failure.h"

#include "orlix/stt/whisper/wav_16k.h"
#include "orlix/stt/whisper/whisper_engine.h"

namespace orlix::capture {

using Reason = TranscriptionFailureReason;

TranscriptionFailure transcription_failure_of(const app::TokenFailure& failure) {
  switch (failure.kind()) {
    case app::TokenFailureKind::PrivacyChanged: return failure_as(Reason::PrivacyChanged, failure);
    case app::TokenFailureKind::AccountChanged: return failure_as(Reason::AccountChanged, failure);
    // Leaves the switch for the shared return below, which also takes a value outside the listed
    // kinds.
    case app::TokenFailureKind::RenewalFailed: break;
  }
  return failure_as(Reason::Failed, failure);
}

TranscriptionFailure transcription_failure_of(const error::Error& error) {
  if (stt::is_local_duration_limit(error)) return TranscriptionFailure(Reason::LocalDurationLimit, error);
  if (stt::is_local_run_stopped(error)) return TranscriptionFailure(Reason::Stopped, error);
  // Kept for the retry queue like any failure, shown as the engine words it.
  if (stt::is_local_model_lost(error)) return TranscriptionFailure(Reason::Failed, std::string(stt::kLocalModelLost));
  return TranscriptionFailure(Reason::Failed, error);
}

TranscriptionFailure transcription_failure_of(const cloud::CloudError& error) {
  // Only the kind decides; the error itself is handed on in both cases.
  const Reason reason = error.kind() == cloud::CloudError::Kind::NoSpeech ? Reason::NoSpeech : Reason::Failed;
  return TranscriptionFailure(reason, error);
}

}  // namespace orlix::capture
