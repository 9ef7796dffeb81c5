/*
 * Polls the service's sample probe until a non-zero sample, the deadline or a stop request, and
 * turns lasting silence into a log line and an event. The watchdog is bound to one capture by its
 * generation number, taken at the start and compared again before warning. The integrity report
 * needs no polling, since it reads a count from the finished recording.
 */
#include "capture/audio_liveness.h"

#include <algorithm>
#include <string>

#include "app/logging.h"
#include "orlix/core/log.h"
#include <nlohmann/json.hpp>

#include "orlix/json/value.h"

namespace orlix::capture {
namespace {

// How often the watchdog looks at the probe between its start and its deadline.
constexpr std::chrono::milliseconds kProbeTick{25};

// Missing samples count as silence, just like an empty block or one holding only zeros.
bool has_signal(const contracts::InputSamples& samples) {
  return samples && std::any_of(samples->begin(), samples->end(), [](std::int16_t s) { return s != 0; });
}

void emit_warning(platform::EventSink& events, std::string_view text) {
  (void)events.emit("audio-capture-warning", json::Value(std::string(text)));
}

}  // namespace

bool watch_audio_liveness(platform::EventSink& events, const contracts::AudioService& service, std::uint64_t generation,
                          time::SteadyClock& clock, std::stop_token stop) {
  const auto deadline = clock.now() + kAudioLivenessWindow;
  auto probe = service.input_samples();
  if (has_signal(probe.borrow_and_update())) return false;
  while (!stop.stop_requested()) {
    const auto now = clock.now();
    if (now >= deadline) break;
    // The wait is cut at the deadline, so the last tick may be shorter than 25 ms.
    if (!clock.sleep_until(std::min(now + kProbeTick, deadline), stop)) {
      // An interrupted wait leaves the loop only before the deadline; after it, the probe still
      // gets a last look below.
      if (clock.now() < deadline) break;
    }
    if (probe.has_changed() && has_signal(probe.borrow_and_update())) return false;
  }
  // A capture that ended, or was replaced by a newer one during the window, must not be blamed for
  // the silence.
  if (!service.capture_active() || service.capture_generation() != generation) return false;
  log::warn(app::kAppTarget, "Capture started but the input device produced only digital silence capture_generation={}",
            generation);
  emit_warning(events, kNoAudioSignalWarning);
  return true;
}

void monitor_audio_liveness(const app::AppHandle& app, std::shared_ptr<contracts::AudioService> service,
                            contracts::CaptureMode mode) {
  if (mode == contracts::CaptureMode::SystemOnly || !service) return;
  // Read before the task is queued, so a late start on the pool still refers to this capture.
  const std::uint64_t generation = service->capture_generation();
  // Only the pointer goes into the task, so the handle must outlive it; the service is kept alive
  // by its shared_ptr.
  const app::AppHandle* handle = &app;
  app.runtime.run_blocking([handle, service = std::move(service), generation] {
    (void)watch_audio_liveness(handle->platform.events, *service, generation, handle->state->steady_clock(),
                               handle->runtime.stop_token());
  });
}

void report_audio_integrity(const app::AppHandle& app, const audio::RecordingResultDto& recording) {
  if (recording.overrun_samples == 0) return;
  log::error(app::kAppTarget,
             "Completed capture contains silence substituted after writer backpressure dropped_samples={} audio_path={}",
             recording.overrun_samples, log::untrusted(recording.wav_path));
  emit_warning(app.platform.events, kSilenceSubstitutedWarning);
}

}  // namespace orlix::capture
