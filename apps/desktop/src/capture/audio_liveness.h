// Two advisory checks that tell the user, through "audio-capture-warning", that a recording is or may be
// unusable: the liveness watchdog of every started capture, which warns when the microphone delivers only
// digital silence (every sample exactly 0) for the first 1.4 s, and the integrity report of a stopped capture,
// which warns when the durable writer fell behind and wrote silence in place of lost audio. Neither stops,
// fails or alters the capture.
//   monitor_audio_liveness(app, service, CaptureMode::MicOnly);   // detached, on the blocking pool
//   report_audio_integrity(app, recording);                        // after the stop
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string_view>

#include "app/app_handle.h"
#include "contracts/audio_service.h"
#include "orlix/audio/recording_result.h"
#include "orlix/core/steady_clock.h"
#include "platform/event_sink.h"

namespace orlix::capture {

inline constexpr std::chrono::milliseconds kAudioLivenessWindow{1400};
inline constexpr std::string_view kNoAudioSignalWarning = "No audio signal detected. Check the selected input source.";
inline constexpr std::string_view kSilenceSubstitutedWarning =
    "Part of this recording could not be written in real time. The saved audio contains silence in that interval.";

// The watchdog of the capture `generation` on the calling thread: ends quietly at the first non-zero
// microphone sample; otherwise, at the end of the window (or when `stop` is requested), warns once when the
// service still records that same capture. Returns whether it warned. Blocks up to the window.
bool watch_audio_liveness(platform::EventSink& events, const contracts::AudioService& service, std::uint64_t generation,
                          time::SteadyClock& clock, std::stop_token stop = {});

// Starts the watchdog of the capture now running, detached; nothing for a SystemOnly capture.
void monitor_audio_liveness(const app::AppHandle& app, std::shared_ptr<contracts::AudioService> service,
                            contracts::CaptureMode mode);

// With silence substituted (overrun samples > 0): an error log line and the warning event. Nothing otherwise.
void report_audio_integrity(const app::AppHandle& app, const audio::RecordingResultDto& recording);

}  // namespace orlix::capture
