// The messages that the audio service's handle sends its audio thread. Every message but Shutdown carries a
// one-shot reply sender that the thread answers exactly once; a sender destroyed unanswered tells the waiting
// caller that the thread ended.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "audio_service/capture_mode.h"
#include "audio_service/one_shot.h"
#include "orlix/audio/recording_result.h"
#include "orlix/audio/recovery/capture_recovery_lease.h"
#include "orlix/core/result.h"

namespace orlix::audio_service {

struct StartCommand {
  std::optional<audio::RecoveryContext> context;  // absent: the capture runs without a recovery sidecar
  CaptureMode mode = CaptureMode::MicOnly;
  OneShotSender<Status> reply;
};
struct StopCommand {
  OneShotSender<Result<audio::RecordingResultDto>> reply;
};
struct CancelCommand {
  OneShotSender<Status> reply;
};
struct PauseCommand {
  OneShotSender<Status> reply;
};
struct ResumeCommand {
  OneShotSender<Status> reply;
};
// Answers the current engine's rate, 0 while the thread has no engine.
struct SampleRateCommand {
  OneShotSender<std::uint32_t> reply;
};
// Answers true when the input was prewarmed, false when skipped because a capture is live.
struct PrewarmCommand {
  OneShotSender<Result<bool>> reply;
};
struct ShutdownCommand {};

using AudioCommand = std::variant<StartCommand, StopCommand, CancelCommand, PauseCommand, ResumeCommand,
                                  SampleRateCommand, PrewarmCommand, ShutdownCommand>;

}  // namespace orlix::audio_service
