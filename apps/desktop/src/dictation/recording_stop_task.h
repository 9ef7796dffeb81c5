// The audio end of a dictation's stop: the claimed recording is stopped, and its live sessions are either
// handed over with it (once the last spoken audio has reached the providers, 180 ms of grace at most) or, when
// the audio cannot be stopped, aborted. Either way the capture's owner is cleared and the claim released.
//   auto claim = service->begin_recording_operation("stop");  if (!claim) return claim.error();
//   auto stopped = recording_stop_task(app, service, std::move(*claim));
//   if (stopped && stopped->direct) text = stopped->direct->stop_and_get_final();
// Blocks on the audio thread and the grace: run it on the blocking pool.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/app_handle.h"
#include "contracts/audio_service.h"
#include "contracts/live_transcription.h"
#include "cloud_live/cloud_live_transcription_manager.h"
#include "live_transcript/last_audio_grace.h"
#include "orlix/audio/recording_result.h"
#include "dictation/stop_failure.h"

namespace orlix::dictation {

inline constexpr std::chrono::milliseconds kLiveTakeGrace = live_transcript::kLastAudioGrace;

struct RecordingStopOutcome {
  audio::RecordingResultDto recording;
  std::unique_ptr<contracts::LiveTranscriptionStop> direct;           // the direct session, when one ran
  std::optional<cloud_live::CloudLiveTranscriptionStop> cloud;  // the relayed session, when one ran
};

// The stopped recording with the sessions taken over, or RecordingStopFailed "Failed to stop recording: {}"
// (both sessions then aborted, 2 s each at most, and left out of the log). `claim` is the "stop" claim on
// `service`'s capture.
StopResult<RecordingStopOutcome> recording_stop_task(app::AppHandle& app,
                                                     std::shared_ptr<contracts::AudioService> service,
                                                     std::unique_ptr<contracts::RecordingOperationClaim> claim);

}  // namespace orlix::dictation
