#include "dictation/recording_stop_task.h"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "app/bounded_wait.h"
#include "capture/stopped_capture.h"
#include "dictation/live_session_aborts.h"

namespace orlix::dictation {
namespace {

// The two sessions as the concurrent takes leave them; a take that finishes after its caller gave up drops
// its session with this holder.
struct TakenSessions {
  std::mutex mu;
  std::unique_ptr<contracts::LiveTranscriptionStop> direct;           // guarded by mu
  std::optional<cloud_live::CloudLiveTranscriptionStop> cloud;  // guarded by mu
};

void abort_both(app::AppHandle& app) {
  auto direct = app.state->agent().live_transcription();
  auto cloud = app.state->cloud_live();
  std::vector<std::function<void()>> aborts{[cloud] { cloud->abort_active(); }};
  if (direct) aborts.emplace_back([direct] { (void)direct->take_active(); });
  (void)app::run_all_within(app.runtime, app.state->steady_clock(), kLiveAbortLimit, std::move(aborts));
}

void take_both(app::AppHandle& app, const std::shared_ptr<TakenSessions>& taken) {
  auto direct = app.state->agent().live_transcription();
  auto cloud = app.state->cloud_live();
  std::vector<std::function<void()>> takes{[cloud, taken] {
    auto stop = cloud->take_active_after_grace();
    std::lock_guard lock(taken->mu);
    if (stop) taken->cloud.emplace(std::move(*stop));
  }};
  if (direct) {
    takes.emplace_back([direct, taken] {
      auto stop = direct->take_active_after_grace();
      std::lock_guard lock(taken->mu);
      taken->direct = std::move(stop);
    });
  }
  (void)app::run_all_within(app.runtime, app.state->steady_clock(), kLiveAbortLimit + kLiveTakeGrace,
                                 std::move(takes));
}

}  // namespace

StopResult<RecordingStopOutcome> recording_stop_task(app::AppHandle& app,
                                                     std::shared_ptr<contracts::AudioService> service,
                                                     std::unique_ptr<contracts::RecordingOperationClaim> claim) {
  auto stopped = capture::stop_audio_only(*service);
  if (!stopped) {
    abort_both(app);
    app.state->capture().clear_capture_owner_context();
    claim.reset();
    return failure_as(StopFailureKind::RecordingStopFailed, "Failed to stop recording: ", stopped.error());
  }
  auto taken = std::make_shared<TakenSessions>();
  take_both(app, taken);
  app.state->capture().clear_capture_owner_context();
  claim.reset();
  std::lock_guard lock(taken->mu);
  return RecordingStopOutcome{
      .recording = std::move(*stopped), .direct = std::move(taken->direct), .cloud = std::move(taken->cloud)};
}

}  // namespace orlix::dictation
