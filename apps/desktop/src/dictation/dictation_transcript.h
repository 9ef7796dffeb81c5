// A stopped dictation turned into one transcript: the direct live session's final text, else the relayed
// session's, else the recording transcribed in batch (the backend with one retry after an expired session, then
// the local engine). Every wait is raced against its budget under the privacy guard; a privacy change ends the
// whole run with the retry text. Nothing is stopped, emitted or stored here: the stop path does that with the
// result.
//   auto transcript = stop_recording_internal(app, {.recording = stopped->recording, .owner = owner,
//                                                    .direct_live = std::move(stopped->direct), ...});
//   if (!transcript) return transcript.error().text();   // "No speech detected. ..." and the retryable texts
// Blocks (live finals, uploads, the local engine): run it on the blocking pool.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "app/app_handle.h"
#include "app/capture_coordinator.h"
#include "contracts/live_transcription.h"
#include "cloud_live/cloud_live_transcription_manager.h"
#include "orlix/audio/recording_result.h"
#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"
#include "transcription_service/transcription_service.h"

namespace orlix::dictation {

struct DictationTranscriptResult {
  audio::RecordingResultDto recording;
  std::string text;      // normalised, never empty
  std::string language;  // "auto" for a live result
  std::string provider;  // "Gladia-Live", "Cloud-Gladia-Live", their "-Partial" forms, "Cloud-Gladia", "WhisperLocal", "Gladia"
  std::string owner_key;
  std::optional<float> confidence;  // none for a live result
};

// Why no transcript came: the kind the stop acts on, with the text the front end shows.
enum class TranscriptFailureKind {
  NoSpeech,   // the audio held no words: it is not worth a retry
  Stopped,    // the caller's stop or the application's end stopped the transcription: the audio is kept
  Retryable,  // anything else (no service, a time-out, an engine or privacy failure): the audio is kept
};
using TranscriptFailure = RoomFailure<TranscriptFailureKind>;

TranscriptFailure no_speech_failure();  // "No speech detected. Try speaking closer to the microphone."
TranscriptFailure stopped_failure();    // "Transcription stopped. The audio was saved and can be retried."
inline TranscriptFailure retryable_failure(std::string text) {
  return TranscriptFailure(TranscriptFailureKind::Retryable, std::move(text));
}

using DictationTranscriptOutcome = Expected<DictationTranscriptResult, TranscriptFailure>;

struct DictationTranscriptRequest {
  std::optional<cloud_live::CloudLiveTranscriptionStop> cloud_live;
  audio::RecordingResultDto recording;
  app::CaptureOwnerContext owner;  // as the dictation started
  std::unique_ptr<contracts::LiveTranscriptionStop> direct_live;
  std::shared_ptr<const transcription::TranscriptionService> transcription;
  bool offline_only = false;  // the batch stage stays local; so it does whenever the privacy settings forbid the cloud
  std::string run_id;
  std::uint64_t captured_privacy_generation = 0;
  // The caller's stop (its call cancelled): like the application's end, it stops every wait and the local run.
  std::stop_token stop{};
};

// The transcript, or a failure: no speech ("No speech detected. Try speaking closer to the microphone."), stopped
// by the request's stop or the application's end (stopped_failure()), or a retryable one: the privacy retry
// text, "No transcription service available", "Transcription timed out. The audio was saved and can be
// retried.", "Transcription timed out. Please try again.", "Transcription failed: {}".
DictationTranscriptOutcome stop_recording_internal(app::AppHandle& app, DictationTranscriptRequest request);

}  // namespace orlix::dictation
