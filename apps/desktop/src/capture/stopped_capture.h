// The pieces of a capture's stop that every stop that keeps its audio shares: ending the running capture and
// taking its audio, the sidecar's removal once the rows are stored, and the reply describing the capture and
// its transcription.
//   auto stopped = stop_capture_audio(app, kTooltipTranscribing, reset_to_idle);
//   if (!stopped) return stopped.error();   // a capture::Failure
// Blocks on the audio thread: run it on the blocking pool.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.h"
#include "capture/capture_failure.h"
#include "capture/capture_result_response.h"
#include "capture/stopped_recording_transcription.h"
#include "notes/note_response.h"
#include "orlix/audio/recording_result.h"
#include "orlix/core/expected.h"

namespace orlix::capture {

// The audio of a stopped capture and the live transcript taken over from it, if one ran.
struct StoppedCaptureAudio {
  audio::RecordingResultDto recording;
  std::unique_ptr<contracts::LiveTranscriptionStop> live;
};

// Resets the capture's state with `reset_state` when the scope ends, unless keep() was called first: the one
// way out of a stop's steps that leaves the state as it found it.
class ResetStateOnExit {
 public:
  ResetStateOnExit(const app::AppHandle& app, void (*reset_state)(const app::AppHandle&))
      : app_(app), reset_state_(reset_state) {}
  ResetStateOnExit(const ResetStateOnExit&) = delete;
  ResetStateOnExit& operator=(const ResetStateOnExit&) = delete;
  ~ResetStateOnExit() {
    if (reset_state_) reset_state_(app_);
  }
  void keep() { reset_state_ = nullptr; }

 private:
  const app::AppHandle& app_;
  void (*reset_state_)(const app::AppHandle&);
};

// Stops the capture whose stop slot the caller has claimed and logs "Recording stopped: {path}"; fails as
// Audio with the audio service's error otherwise. Blocks on the audio thread.
CaptureResult<audio::RecordingResultDto> stop_audio_only(contracts::AudioService& service);

// Ends the running capture for a stop that keeps its audio: claims the stop slot, shows the transcribing state
// with `tooltip`, stops the audio (logging "Recording stopped: {path}"), takes the live transcript over,
// reports the audio's integrity and refuses an empty capture (duration below 1 ms, no samples, or a readable
// file of at most 44 bytes, whose WAV and recovery sidecar are removed: kNoSpeechDetected, Failed). Fails as
// NoAudio ("Audio not available") or Audio (the claim's or the stop's error). Once the audio stopped, every
// failure resets the state with `reset_state`.
CaptureResult<StoppedCaptureAudio> stop_capture_audio(const app::AppHandle& app, std::string_view tooltip,
                                                      void (*reset_state)(const app::AppHandle&));

// Nothing when the stopped capture holds audio; otherwise (duration below 1 ms, no samples, or a readable file
// of at most 44 bytes) removes its WAV and recovery sidecar and answers kNoSpeechDetected.
std::optional<std::string> reject_empty_stopped_capture(const audio::RecordingResultDto& recording);

// Removes the capture's recovery sidecar once its rows are stored, so the next start does not queue it again;
// a failure is logged.
void acknowledge_stored_capture(const audio::RecordingResultDto& recording);

// The size in bytes of the recording's file as the file system reports it now; 0 when it cannot be examined.
std::int64_t recording_file_size(const std::string& path);

// Cuts segment times that a model placed past the end of the recording back to its end.
void keep_inside_recording(std::vector<stt::TranscriptionSegment>& segments, std::uint64_t duration_ms);

// The provider a transcription is stored and shown under: "Gladia-Live", "Gladia" or "WhisperLocal".
std::string transcription_provider_name(const StoppedRecordingTranscription& transcribed);

// `reply` while the capture's owner is still signed in, in the same session; otherwise Failed with
// app::kCaptureSavedToOriginalAccount.
CaptureResult<CaptureResultResponse> deliver_to_capture_owner(const app::AppState& state,
                                                              const app::CaptureOwnerContext& owner,
                                                              CaptureResultResponse reply);

// The reply describing `recording` and its transcription as transcribed (never the redacted text); the live
// session's text carries no segments.
CaptureResultResponse transcribed_capture_reply(const audio::RecordingResultDto& recording,
                                                const StoppedRecordingTranscription& transcribed,
                                                std::int64_t note_id);

}  // namespace orlix::capture
