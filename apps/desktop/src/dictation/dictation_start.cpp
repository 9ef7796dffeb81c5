#include "dictation/dictation_start.h"

#include <memory>
#include <optional>
#include <string>

#include "app/bounded_wait.h"
#include "app/privacy_settings.h"
#include "app/recording_overlay.h"
#include "auth_store/auth_store.h"
#include "capture/audio_liveness.h"
#include "dictation/cloud_live_dictation_startup.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_start_support.h"
#include "dictation/dictation_startup_tasks.h"
#include "dictation/dictation_time_limit.h"
#include "orlix/audio/engine/microphone_engine.h"
#include "orlix/core/log.h"

namespace orlix::dictation {
namespace {

StartFailure start_refused(app::DictationStartRefusal refusal) {
  switch (refusal) {
    case app::DictationStartRefusal::AudioBusy:
      return StartFailure(StartFailureKind::Busy, "Audio capture is already active or finalizing");
    case app::DictationStartRefusal::PreviousStillStopping:
      return StartFailure(StartFailureKind::Busy, "Previous capture is still stopping");
    case app::DictationStartRefusal::AnotherStillStarting:
      return StartFailure(StartFailureKind::Busy, "Audio capture is already active or finalizing");
  }
  return StartFailure(StartFailureKind::Busy, "Audio capture is already active or finalizing");
}

// Throws away the capture this start opened, `own` in the service's capture generations: a capture the
// service began since is another's, and a cancel or stop already holding the capture's slot is left to
// finish it.
void discard_own_capture(contracts::AudioService& service, std::uint64_t own) {
  auto claim = service.begin_recording_operation("cancel");
  if (!claim || service.capture_generation() != own) return;
  if (auto discarded = service.cancel_claimed(); !discarded) {
    log::warn(kDictationTarget, "Could not discard the capture of a dictation that ended while starting: {}",
              log::untrusted(discarded.error().to_string()));
  }
}

bool holds_audio(const std::optional<audio::CaptureChunk>& chunk) { return chunk && !chunk->samples.empty(); }

// Until the live frames carry a non-empty chunk or kFirstAudioWait has passed on the state's steady clock. The
// frames are waited for on a thread of their own, the deadline on the clock: nothing polls.
void wait_for_first_audio(app::AppHandle& app, const contracts::AudioService& service) {
  auto frames = service.chunks();
  if (holds_audio(frames.borrow_and_update())) return;
  const auto heard = app::run_within_or_stop<bool>(
      app.runtime, app.state->steady_clock(), kFirstAudioWait, app.runtime.stop_token(),
      [frames](std::stop_token stop) mutable {
        while (frames.changed(stop)) {
          if (holds_audio(frames.borrow_and_update())) return true;
        }
        return false;  // the capture closed its frames, or the wait was given up
      });
  if (heard.value_or(false)) return;
  log::warn(kDictationTarget,
            "Dictation audio did not produce a first chunk within {}ms; continuing startup on best-effort basis",
            kFirstAudioWait.count());
}

// Cancels the operation and answers kDictationEndedWhileStarting.
StartFailure ended_while_starting(const app::AppHandle& app, const app::DictationStartTicket& ticket) {
  (void)app.state->capture().transition_dictation_lifecycle(app.platform.events, ticket.operation.operation_id,
                                                            app::DictationPhase::Cancelled);
  return StartFailure(StartFailureKind::EndedWhileStarting, std::string(kDictationEndedWhileStarting));
}

// Its own stop took the dictation over while it was starting: the stop delivers it and owns its operation.
StartResult<std::monostate> claimed_by_stop(const app::DictationStartTicket& ticket) {
  log::info(kDictationTarget, "Dictation start handed over to its stop (generation={})", ticket.generation);
  return std::monostate{};
}

// The operation fails for good and the session ends when it is still this dictation's.
StartFailure failed_start(const app::AppHandle& app, const app::DictationStartTicket& ticket, StartFailure failure) {
  auto& capture = app.state->capture();
  (void)capture.transition_dictation_lifecycle(app.platform.events, ticket.operation.operation_id,
                                               app::DictationPhase::FatalFailure);
  (void)capture.end_dictation_session_if_generation(ticket.generation);
  return failure;
}

// Chooses the provider and launches the live start it needs; answers the provider's text.
std::string_view launch_transcription(app::AppHandle& app, const app::DictationStartTicket& ticket,
                                      std::shared_ptr<contracts::AudioService> service) {
  const app::AppState& state = *app.state;
  auto& capture = state.capture();
  const LiveStartupStamp stamp{.dictation_generation = ticket.generation,
                               .capture_generation = capture.advance_capture_generation(),
                               .privacy_generation = ticket.operation.privacy_generation,
                               .owner = ticket.owner};
  if (app::outbound_calls_blocked(state)) {
    log::info(kDictationTarget, "Skipping live dictation because offline-only mode is enabled");
    return kLocalBatchProvider;
  }
  if (auto direct = std::dynamic_pointer_cast<contracts::LiveSessionStarter>(state.agent().live_transcription())) {
    spawn_direct_live_dictation_startup(app, {.stamp = stamp, .manager = std::move(direct), .audio = std::move(service)});
    return kDirectLiveProvider;
  }
  const auto transcription = state.transcription_service();
  spawn_cloud_live_dictation_startup(
      app, {.stamp = stamp,
            .access_token = state.auth_store()->get_access_token_for_generation(ticket.owner.session_generation),
            .language = transcription ? transcription->config().language : std::nullopt,
            .audio = std::move(service)});
  return kCloudLiveRelayProvider;
}

// Tells the coordinator that the start of `generation` has ended, however it leaves.
class RunningStart {
 public:
  RunningStart(app::CaptureCoordinator& capture, std::uint64_t generation)
      : capture_(capture), generation_(generation) {}
  RunningStart(const RunningStart&) = delete;
  RunningStart& operator=(const RunningStart&) = delete;
  ~RunningStart() { capture_.end_dictation_start(generation_); }

 private:
  app::CaptureCoordinator& capture_;
  const std::uint64_t generation_;
};

}  // namespace

StartResult<std::monostate> start_dictation(app::AppHandle& app, app::DictationLanePlace place) {
  return start_dictation(app, DictationTurn::take(app, std::move(place), "start_dictation"));
}

StartResult<std::monostate> start_dictation(app::AppHandle& app, DictationTurn turn) {
  (void)turn;  // held until the start answers
  const app::AppState& state = *app.state;
  auto& capture = state.capture();
  auto& events = app.platform.events;

  state.audio_input().ensure_initialized();
  const auto service = state.audio_input().service();
  auto begun = capture.begin_dictation_start([&service] { return service && service->capture_in_progress(); });
  if (!begun) return start_refused(begun.error());
  const app::DictationStartTicket ticket = std::move(*begun);
  const RunningStart running(capture, ticket.generation);
  app::emit_dictation_lifecycle(events, ticket.operation);

  if (!service) {
    return failed_start(app, ticket,
                        StartFailure(StartFailureKind::NoMicrophone, "Audio not available. No microphone detected."));
  }
  if (auto started = service->start(ticket.owner.owner_key, "dictation", contracts::CaptureMode::MicOnly); !started) {
    return failed_start(app, ticket,
                        StartFailure(StartFailureKind::AudioFailed, "Failed to start audio: ", started.error()));
  }
  const std::uint64_t own_capture = service->capture_generation();
  capture::monitor_audio_liveness(app, service, contracts::CaptureMode::MicOnly);

  // From here on, a step that finds its dictation ended (by a cancel, or by a stop that gave up waiting for it)
  // throws its own capture away: nothing else would end it.
  if (!capture.open_dictation_transport(events, ticket, own_capture)) {
    discard_own_capture(*service, own_capture);
    return ended_while_starting(app, ticket);
  }
  wait_for_first_audio(app, *service);
  if (!capture.activate_dictation_session(ticket.generation)) {
    discard_own_capture(*service, own_capture);
    return ended_while_starting(app, ticket);
  }
  spawn_startup_cursor_context_capture(app, ticket.generation);
  if (capture.dictation_stop_claimed(ticket.generation)) return claimed_by_stop(ticket);

  const std::string_view provider = launch_transcription(app, ticket, service);
  capture.set_dictation_lifecycle_provider(events, ticket.operation.operation_id, std::string(provider));
  (void)capture.transition_dictation_lifecycle(events, ticket.operation.operation_id, app::DictationPhase::Capturing);

  const auto session = capture.recording_session();
  if (!session) {
    if (capture.dictation_stop_claimed(ticket.generation)) return claimed_by_stop(ticket);
    return StartFailure(StartFailureKind::SessionMissing, "Dictation session missing after start");
  }
  watch_dictation_time_limit(app, *session);

  if (auto shown = app::show_recording_overlay(app.platform.window_shell); !shown) {
    log::warn(kDictationTarget, "Failed to show recording overlay: {}", log::untrusted(shown.error().to_string()));
  }
  switch (capture.conclude_dictation_start(events, ticket)) {
    case app::CaptureCoordinator::DictationStartEnd::Started:
      break;
    case app::CaptureCoordinator::DictationStartEnd::ClaimedByStop:
      return claimed_by_stop(ticket);
    case app::CaptureCoordinator::DictationStartEnd::Ended:
      discard_own_capture(*service, own_capture);
      return StartFailure(StartFailureKind::EndedWhileStarting, std::string(kDictationEndedWhileStarting));
  }
  (void)events.emit_json("dictation-started", "null");
  return std::monostate{};
}

}  // namespace orlix::dictation
