#include "capture/transcription_failure.h"

#include <utility>

#include "orlix/stt/whisper/wav_16k.h"

namespace orlix::capture {

using Reason = TranscriptionFailureReason;

TranscriptionFailure transcription_failure_of(const app::TokenFailure& failure) {
  switch (failure.kind()) {
    case app::TokenFailureKind::PrivacyChanged: return {Reason::PrivacyChanged, failure.text()};
    case app::TokenFailureKind::AccountChanged: return {Reason::AccountChanged, failure.text()};
    case app::TokenFailureKind::RenewalFailed: break;
  }
  return {Reason::Failed, failure.text()};
}

TranscriptionFailure transcription_failure_of(const error::Error& error) {
  const Reason reason = stt::is_local_duration_limit(error) ? Reason::LocalDurationLimit : Reason::Failed;
  return {reason, error.to_string()};
}

TranscriptionFailure transcription_failure_of(const cloud::CloudError& error) {
  const Reason reason = error.kind() == cloud::CloudError::Kind::NoSpeech ? Reason::NoSpeech : Reason::Failed;
  return {reason, error.to_string()};
}

}  // namespace orlix::capture
