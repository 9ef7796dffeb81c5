#include "capture/transcription_failure.h"

#include <utility>

#include "app/transcription_runtime.h"
#include "orlix/stt/whisper/wav_16k.h"

namespace orlix::capture {

using Reason = TranscriptionFailureReason;

TranscriptionFailure transcription_failure_of(std::string text) {
  Reason reason = Reason::Failed;
  if (text == app::kPrivacyChangedWhileProcessing) {
    reason = Reason::PrivacyChanged;
  } else if (text == app::kAccountChangedWhileProcessing) {
    reason = Reason::AccountChanged;
  }
  return {reason, std::move(text)};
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
