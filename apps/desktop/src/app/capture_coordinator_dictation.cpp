// The dictation-lifecycle operations of the capture coordinator: each one a single step under its lock.
#include <algorithm>


#include "app/capture_coordinator.h"
#include "app/logging.h"
#include "orlix/core/log.h"
#include "orlix/json/convert.h"
#include "platform/event_sink.h"

namespace orlix::app {
namespace {

// 32 lower-case hexadecimal digits.
std::string compact_id(std::string uuid) {
  std::erase(uuid, '-');
  return uuid;
}

}  // namespace

void emit_dictation_lifecycle(platform::EventSink& events, const DictationLifecycleSnapshot& snapshot) {
  // Written by the record itself, so that its keys arrive in their declared order.
  auto sent = events.emit_json("dictation-lifecycle", snapshot.to_json());
  if (!sent) {
    log::debug(kAppTarget, "Could not emit dictation lifecycle update (operation_id={}, phase={}, error={})",
               snapshot.operation_id, json::enum_name(snapshot.phase), log::untrusted(sent.error().to_string()));
  }
}

DictationLifecycleSnapshot CaptureCoordinator::begin_dictation_operation(std::uint64_t generation,
                                                                         std::string owner_key,
                                                                         std::uint64_t privacy_generation) {
  MutexLock lock(mu_);
  return begin_operation_locked(generation, std::move(owner_key), privacy_generation);
}

DictationLifecycleSnapshot CaptureCoordinator::begin_operation_locked(std::uint64_t generation, std::string owner_key,
                                                                      std::uint64_t privacy_generation) {
  std::string capture_id = compact_id(operation_ids_.next());
  std::string operation_id = compact_id(operation_ids_.next());
  return DictationLifecycleSnapshot::of(dictation_lifecycle_.begin(
      std::move(capture_id), std::move(operation_id), std::move(owner_key), generation, privacy_generation));
}

std::optional<DictationLifecycleSnapshot> CaptureCoordinator::transition_dictation_lifecycle(
    platform::EventSink& events, std::string_view operation_id, DictationPhase phase) {
  MutexLock lock(mu_);
  return transition_locked(events, operation_id, phase);
}

std::optional<DictationLifecycleSnapshot> CaptureCoordinator::transition_locked(platform::EventSink& events,
                                                                                std::string_view operation_id,
                                                                                DictationPhase phase) {
  auto moved = dictation_lifecycle_.transition(operation_id, phase);
  if (!moved) {
    log::warn(kAppTarget, "Dictation lifecycle transition rejected (operation_id={}, phase={}, error={})",
              operation_id, json::enum_name(phase), moved.error());
    return std::nullopt;
  }
  log::info(kAppTarget,
            "Dictation lifecycle transitioned (operation_id={}, capture_id={}, generation={}, privacy_generation={}, "
            "provider={}, phase={})",
            moved->operation_id, moved->capture_id, moved->generation, moved->privacy_generation,
            moved->provider.value_or("pending"), json::enum_name(moved->phase));
  auto snapshot = DictationLifecycleSnapshot::of(*moved);
  emit_dictation_lifecycle(events, snapshot);
  return snapshot;
}

void CaptureCoordinator::set_dictation_lifecycle_provider(platform::EventSink& events, std::string_view operation_id,
                                                          std::string provider) {
  MutexLock lock(mu_);
  auto bound = dictation_lifecycle_.bind_provider(operation_id, provider);
  if (!bound) {
    log::warn(kAppTarget, "Could not bind dictation provider (operation_id={}, provider={}, error={})", operation_id,
              provider, bound.error());
    return;
  }
  emit_dictation_lifecycle(events, DictationLifecycleSnapshot::of(*bound));
}

std::optional<DictationLifecycleSnapshot> CaptureCoordinator::current_dictation_lifecycle() const {
  MutexLock lock(mu_);
  std::optional<DictationOperation> operation;
  if (recording_session_ && recording_session_->mode == RecordingMode::Dictation) {
    operation = dictation_lifecycle_.operation_for_generation(dictation_generation_.load());
  }
  if (!operation) operation = dictation_lifecycle_.latest();
  if (!operation) return std::nullopt;
  return DictationLifecycleSnapshot::of(*operation);
}

bool CaptureCoordinator::end_dictation_session_if_generation(std::uint64_t generation) {
  std::optional<RecordingSession> session;
  SessionEndHooks ended;
  {
    MutexLock lock(mu_);
    if (!recording_session_ || recording_session_->mode != RecordingMode::Dictation ||
        dictation_generation_.load() != generation) {
      return false;
    }
    session = std::exchange(recording_session_, std::nullopt);
    ended = take_session_end_hooks_locked();
  }
  run_session_end_hooks(std::move(ended));
  report_ended_session(*session);
  return true;
}

Expected<DictationStartTicket, DictationStartRefusal> CaptureCoordinator::begin_dictation_start(
    const std::function<bool()>& audio_busy) {
  std::optional<RecordingSession> ghost;
  SessionEndHooks ended;
  DictationStartTicket ticket;
  {
    MutexLock lock(mu_);
    if (audio_busy()) return DictationStartRefusal::AudioBusy;
    if (recording_session_ && recording_session_->phase == RecordingPhase::Stopping) {
      return DictationStartRefusal::PreviousStillStopping;
    }
    // The audio is idle while a start is still on its way to the microphone: its session is no ghost.
    if (recording_session_ && recording_session_->mode == RecordingMode::Dictation && running_start_generation_ != 0 &&
        running_start_generation_ == dictation_generation_.load()) {
      return DictationStartRefusal::AnotherStillStarting;
    }
    if (recording_session_) {
      log::warn(kAppTarget,
                "Ghost recording session found without active audio capture; self-healing before dictation start");
      ghost = std::exchange(recording_session_, std::nullopt);
      ended = take_session_end_hooks_locked();
    }
    ticket.generation = advance_dictation_generation();
    running_start_generation_ = ticket.generation;
    recording_session_ = RecordingSession{.started_at = clock_.now(), .started_steady = steady_.now(), .mode = RecordingMode::Dictation,
                                          .phase = RecordingPhase::Starting};
    ticket.owner = current_capture_owner_context();
    ticket.operation = begin_operation_locked(ticket.generation, ticket.owner.owner_key,
                                              privacy_generation_->load(std::memory_order_acquire));
  }
  run_session_end_hooks(std::move(ended));
  if (ghost) report_ended_session(*ghost);
  log::info(kAppTarget, "Started recording session in {} mode ({})", display_name(RecordingMode::Dictation),
            display_name(RecordingPhase::Starting));
  notify_running();
  return ticket;
}

void CaptureCoordinator::end_dictation_start(std::uint64_t generation) {
  MutexLock lock(mu_);
  if (running_start_generation_ == generation) running_start_generation_ = 0;
}

bool CaptureCoordinator::open_dictation_transport(platform::EventSink& events, const DictationStartTicket& ticket,
                                                  std::uint64_t audio_capture) {
  EndedSession ended;
  bool goes_on = false;
  {
    MutexLock lock(mu_);
    dictation_audio_capture_ = audio_capture;
    goes_on = start_goes_on_locked(ticket.generation, ended);
    if (goes_on) {
      capture_owner_ = ticket.owner;
      (void)transition_locked(events, ticket.operation.operation_id, DictationPhase::OpeningTransport);
    }
  }
  if (!goes_on) {
    finish_ended_session(std::move(ended));
    return false;
  }
  notify_running();
  return true;
}

bool CaptureCoordinator::activate_dictation_session(std::uint64_t generation) {
  EndedSession ended;
  bool goes_on = false;
  {
    MutexLock lock(mu_);
    goes_on = start_goes_on_locked(generation, ended);
    if (goes_on) recording_session_->phase = RecordingPhase::Active;
  }
  if (!goes_on) {
    finish_ended_session(std::move(ended));
    return false;
  }
  dictation_startups_.send(generation);
  return true;
}

bool CaptureCoordinator::dictation_stop_claimed(std::uint64_t generation) const {
  MutexLock lock(mu_);
  return stop_claimed_generation_ == generation;
}

CaptureCoordinator::DictationStartEnd CaptureCoordinator::conclude_dictation_start(
    platform::EventSink& events, const DictationStartTicket& ticket) {
  EndedSession ended;
  {
    MutexLock lock(mu_);
    if (stop_claimed_generation_ == ticket.generation) return DictationStartEnd::ClaimedByStop;
    const bool current = dictation_generation_.load() == ticket.generation && recording_session_ &&
                         recording_session_->mode == RecordingMode::Dictation;
    if (dictation_lifecycle_.operation_for_generation(ticket.generation)) {
      if (current && recording_session_->phase == RecordingPhase::Active) return DictationStartEnd::Started;
      (void)transition_locked(events, ticket.operation.operation_id, DictationPhase::Cancelled);
    } else if (current) {
      ended = end_dictation_session_locked();  // its operation ended: nothing of it may go on recording
    }
  }
  finish_ended_session(std::move(ended));
  return DictationStartEnd::Ended;
}

Expected<DictationCancelTicket, std::string> CaptureCoordinator::begin_dictation_cancel() {
  MutexLock lock(mu_);
  const std::uint64_t generation = dictation_generation_.load();
  const auto operation = dictation_lifecycle_.operation_for_generation(generation);
  if (!operation) return std::string("No canonical lifecycle for active dictation");
  if (!recording_session_ || recording_session_->mode != RecordingMode::Dictation) {
    return std::string("No active dictation to cancel");
  }
  recording_session_->phase = RecordingPhase::Stopping;
  return DictationCancelTicket{.generation = generation, .operation_id = operation->operation_id};
}

bool CaptureCoordinator::cancel_dictation_still_starting(platform::EventSink& events) {
  EndedSession ended;
  {
    MutexLock lock(mu_);
    const std::uint64_t generation = dictation_generation_.load();
    if (running_start_generation_ != generation || !dictation_starting_locked(generation)) return false;
    const auto operation = dictation_lifecycle_.operation_for_generation(generation);
    if (operation) (void)transition_locked(events, operation->operation_id, DictationPhase::Cancelled);
    ended = end_dictation_session_locked();
  }
  finish_ended_session(std::move(ended));
  return true;
}

bool CaptureCoordinator::end_orphaned_dictation(std::uint64_t audio_capture) {
  EndedSession ended;
  {
    MutexLock lock(mu_);
    const std::uint64_t generation = dictation_generation_.load();
    if (audio_capture == 0 || dictation_audio_capture_ != audio_capture || capture_note_ ||
        dictation_lifecycle_.operation_for_generation(generation)) {
      return false;
    }
    if (recording_session_ && recording_session_->mode != RecordingMode::Dictation) return false;
    ended = end_dictation_session_locked();
    dictation_audio_capture_ = 0;
  }
  finish_ended_session(std::move(ended));
  return true;
}

Expected<DictationStopBegin, DictationStopRefusal> CaptureCoordinator::begin_dictation_stop() {
  using Reason = DictationStopRefusal::Reason;
  MutexLock lock(mu_);
  const std::uint64_t generation = dictation_generation_.load();
  const auto operation = dictation_lifecycle_.operation_for_generation(generation);
  if (!operation) return DictationStopRefusal{Reason::NoOperation};
  if (!recording_session_) {
    if (capture_note_) return DictationStopRefusal{Reason::OtherCapture, RecordingMode::Meeting};
    return DictationStopRefusal{Reason::NoSession};
  }
  if (recording_session_->mode != RecordingMode::Dictation) {
    return DictationStopRefusal{Reason::OtherCapture, recording_session_->mode};
  }
  switch (recording_session_->phase) {
    case RecordingPhase::Stopping:
      return DictationStopRefusal{Reason::AlreadyStopping};
    case RecordingPhase::Starting:
      return DictationStopBegin{DictationStopStartupWait{
          .generation = generation, .operation_id = operation->operation_id, .startups = dictation_startups()}};
    case RecordingPhase::Active:
      break;
  }
  return DictationStopBegin{claim_for_stop_locked(generation, operation->operation_id)};
}

Expected<DictationStopTicket, DictationStopRefusal> CaptureCoordinator::resume_dictation_stop(
    platform::EventSink& events, const DictationStopStartupWait& wait) {
  using Reason = DictationStopRefusal::Reason;
  MutexLock lock(mu_);
  if (dictation_generation_.load() != wait.generation) {
    (void)transition_locked(events, wait.operation_id, DictationPhase::Cancelled);
    return DictationStopRefusal{Reason::ChangedDuringStartup};
  }
  if (!recording_session_) return DictationStopRefusal{Reason::EndedDuringStartup};
  if (recording_session_->mode != RecordingMode::Dictation) return DictationStopRefusal{Reason::ChangedDuringStartup};
  return claim_for_stop_locked(wait.generation, wait.operation_id);
}

Expected<DictationStopTicket, DictationStopRefusal> CaptureCoordinator::expire_dictation_stop_wait(
    platform::EventSink& events, const DictationStopStartupWait& wait) {
  EndedSession ended;
  {
    MutexLock lock(mu_);
    if (dictation_generation_.load() == wait.generation && recording_session_ &&
        recording_session_->mode == RecordingMode::Dictation && recording_session_->phase == RecordingPhase::Active) {
      return claim_for_stop_locked(wait.generation, wait.operation_id);  // it became Active as the wait ran out
    }
    (void)transition_locked(events, wait.operation_id, DictationPhase::RetryableFailure);
    if (dictation_starting_locked(wait.generation)) ended = end_dictation_session_locked();
  }
  finish_ended_session(std::move(ended));
  return DictationStopRefusal{DictationStopRefusal::Reason::StartupTimedOut};
}

bool CaptureCoordinator::dictation_starting_locked(std::uint64_t generation) const {
  return dictation_generation_.load() == generation && recording_session_ &&
         recording_session_->mode == RecordingMode::Dictation && recording_session_->phase == RecordingPhase::Starting;
}

bool CaptureCoordinator::start_goes_on_locked(std::uint64_t generation, EndedSession& ended) {
  if (!dictation_starting_locked(generation)) return false;
  if (dictation_lifecycle_.operation_for_generation(generation)) return true;
  ended = end_dictation_session_locked();
  return false;
}

CaptureCoordinator::EndedSession CaptureCoordinator::end_dictation_session_locked() {
  capture_owner_.reset();
  return EndedSession{.session = std::exchange(recording_session_, std::nullopt),
                      .hooks = take_session_end_hooks_locked()};
}

void CaptureCoordinator::finish_ended_session(EndedSession ended) {
  run_session_end_hooks(std::move(ended.hooks));
  if (ended.session) report_ended_session(*ended.session);
}

DictationStopTicket CaptureCoordinator::claim_for_stop_locked(std::uint64_t generation, std::string operation_id) {
  recording_session_->phase = RecordingPhase::Stopping;
  stop_claimed_generation_ = generation;
  return DictationStopTicket{
      .generation = generation, .operation_id = std::move(operation_id), .session = *recording_session_};
}

}  // namespace orlix::app
