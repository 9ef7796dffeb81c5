// Why a stopped recording got no transcript, beside the system's own text to show and store. The callers
// decide the recording's fate on the reason alone; the lower layers hand over a kind of their own (the local
// engine's duration limit, the backend's "no speech" answer, the runtime's guards), never a text to search.
//   auto failure = transcription_failure_of(engine_error);   // the duration limit -> LocalDurationLimit
#pragma once

#include "app/transcription_runtime.h"
#include "cloud/cloud_error.h"
#include "orlix/core/error.h"
#include "orlix/core/room_failure.h"

namespace orlix::capture {

enum class TranscriptionFailureReason {
  NoSpeech,            // the audio held no speech: the capture can be discarded
  LocalDurationLimit,  // longer than the local engine takes: kept for the user, without automatic retries
  PrivacyChanged,      // the privacy settings moved during the run: kept for a retry
  AccountChanged,      // the signed-in account changed during the run: kept for its own account
  Stopped,             // the local run was stopped (the application ending, a cancelled call): kept for a retry
  Failed,              // anything else: kept for the retry queue
};

using TranscriptionFailure = RoomFailure<TranscriptionFailureReason>;

// A failure of the transcription runtime's token step: its two guards are PrivacyChanged and AccountChanged, a
// failed renewal Failed; the runtime's failure travels on whole.
TranscriptionFailure transcription_failure_of(const app::TokenFailure& failure);
// A local engine's failure: its duration limit (stt::is_local_duration_limit) is LocalDurationLimit, a stopped
// run (stt::is_local_run_stopped) Stopped, a lost recogniser (stt::is_local_model_lost) Failed with the engine's
// text (stt::kLocalModelLost), anything else Failed; the error is kept as the cause.
TranscriptionFailure transcription_failure_of(const error::Error& error);
// A backend call's failure: its "no speech" answer is NoSpeech, anything else Failed; the text is the error's
// cause.
TranscriptionFailure transcription_failure_of(const cloud::CloudError& error);

}  // namespace orlix::capture
