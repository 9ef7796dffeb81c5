/*
 * Guards the recording session, the capture's owner and its note context with one mutex, so that
 * each check and the change it allows happen in a single step. Changes to the session or the owner
 * follow one pattern: alter the state under the lock, release it, then run the session's end hooks
 * and the running listener. Those callbacks can therefore call back into the coordinator. Readers
 * get copies, which may be out of date as soon as the lock is released.
 */
#include "app/capture_coordinator.h"

#include <chrono>

#include "app/logging.h"
#include "orlix/core/log.h"

namespace orlix::app {

std::string_view display_name(RecordingMode mode) {
  switch (mode) {
    case RecordingMode::Dictation: return "Dictation";
    case RecordingMode::Meeting: return "Meeting";
    case RecordingMode::Voice: return "Voice";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new mode lacks a case.
  return "Dictation";
}

std::string_view display_name(RecordingPhase phase) {
  switch (phase) {
    case RecordingPhase::Starting: return "Starting";
    case RecordingPhase::Active: return "Active";
    case RecordingPhase::Stopping: return "Stopping";
  }
  return "Starting";
}

bool TranscriptionClaims::insert(std::int64_t note_id) {
  MutexLock lock(mu_);
  // Test and insertion are one step, so of two threads racing for the same note exactly one gets
  // true.
  return ids_.insert(note_id).second;
}

void TranscriptionClaims::erase(std::int64_t note_id) {
  MutexLock lock(mu_);
  ids_.erase(note_id);
}

bool TranscriptionClaims::contains(std::int64_t note_id) const {
  MutexLock lock(mu_);
  return ids_.count(note_id) > 0;
}

void CaptureCoordinator::set_running_listener(std::function<void()> listener) {
  {
    MutexLock lock(listener_mu_);
    listener_ = std::make_shared<const std::function<void()>>(std::move(listener));
  }
  notify_running();
}

bool CaptureCoordinator::capture_running() const {
  MutexLock lock(mu_);
  return running_locked();
}

void CaptureCoordinator::notify_running() {
  // The copied pointer keeps the function alive during the call, even if another thread replaces
  // the listener meanwhile.
  std::shared_ptr<const std::function<void()>> listener;
  {
    MutexLock lock(listener_mu_);
    listener = listener_;
  }
  // An empty std::function would throw when called, so it is tested as well as the pointer.
  if (listener && *listener) (*listener)();
}

void CaptureCoordinator::start_recording_session_with_phase(RecordingMode mode, RecordingPhase phase,
                                                            std::optional<std::int64_t> note_id) {
  SessionEndHooks replaced;
  {
    MutexLock lock(mu_);
    // Taken before the new session is stored, otherwise the old session's hooks would wait for the
    // end of the new one.
    replaced = take_session_end_hooks_locked();
    recording_session_ = RecordingSession{
        .note_id = note_id, .started_at = clock_.now(), .started_steady = steady_.now(), .mode = mode, .phase = phase};
  }
  run_session_end_hooks(std::move(replaced));
  log::info(kAppTarget, "Started recording session in {} mode ({})", display_name(mode), display_name(phase));
  notify_running();
}

std::optional<RecordingSession> CaptureCoordinator::end_recording_session() {
  std::optional<RecordingSession> session;
  SessionEndHooks ended;
  {
    MutexLock lock(mu_);
    // A second call finds no session and returns nothing, without a log line or a listener call.
    session = std::exchange(recording_session_, std::nullopt);
    ended = take_session_end_hooks_locked();
  }
  run_session_end_hooks(std::move(ended));
  if (session) report_ended_session(*session);
  return session;
}

void CaptureCoordinator::on_recording_session_end(time::Timestamp started_at, std::function<void()> hook) {
  {
    MutexLock lock(mu_);
    // Comparing and adding under one lock leaves no gap in which the session could end and the
    // hook be lost.
    if (recording_session_ && recording_session_->started_at == started_at) {
      session_end_hooks_.push_back(std::move(hook));
      return;
    }
  }
  hook();
}

void CaptureCoordinator::run_session_end_hooks(SessionEndHooks hooks) {
  for (auto& hook : hooks) hook();
}

void CaptureCoordinator::report_ended_session(const RecordingSession& session) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock_.now() - session.started_at).count();
  log::info(kAppTarget, "Ended recording session ({} mode, {} seconds)", display_name(session.mode), seconds);
  notify_running();
}

std::optional<RecordingSession> CaptureCoordinator::recording_session() const {
  MutexLock lock(mu_);
  return recording_session_;
}

bool CaptureCoordinator::set_recording_phase(RecordingPhase phase) {
  MutexLock lock(mu_);
  if (!recording_session_) return false;
  recording_session_->phase = phase;
  return true;
}

bool CaptureCoordinator::attach_startup_cursor_context(std::uint64_t capture_generation,
                                                       const CursorContext& context) {
  MutexLock lock(mu_);
  // With a capture begun under generation 4, a newer dictation makes the counter 5 and the late
  // context is dropped.
  if (dictation_generation_.load() != capture_generation) return false;
  if (!recording_session_ || recording_session_->mode != RecordingMode::Dictation ||
      recording_session_->phase == RecordingPhase::Stopping) {
    return false;
  }
  recording_session_->startup_cursor_context = context;
  return true;
}

std::optional<ActiveTranscriptionClaim> CaptureCoordinator::claim_note_transcription(std::int64_t note_id) const {
  // The claim object is made only after a successful insert: its destructor erases the id, so one
  // made for a refused note would free the other holder's slot.
  if (!transcription_claims_->insert(note_id)) return std::nullopt;
  return std::optional<ActiveTranscriptionClaim>(std::in_place, transcription_claims_, note_id);
}

CaptureOwnerContext CaptureCoordinator::current_capture_owner_context() const {
  return {account_->local_owner_key(), account_->session_generation()};
}

void CaptureCoordinator::bind_capture_owner_context(CaptureOwnerContext context) {
  {
    MutexLock lock(mu_);
    capture_owner_ = std::move(context);
  }
  notify_running();
}

std::optional<CaptureOwnerContext> CaptureCoordinator::capture_owner_context() const {
  MutexLock lock(mu_);
  return capture_owner_;
}

bool CaptureCoordinator::capture_owner_is_current(const CaptureOwnerContext& context) const {
  return context.owner_key == account_->local_owner_key() &&
         context.session_generation == account_->session_generation();
}

void CaptureCoordinator::bind_capture_note_context(db::NoteType note_type, std::optional<std::string> meeting_template) {
  MutexLock lock(mu_);
  // The listener is not called, because a note context alone does not count as running. Binding
  // again resets the start time.
  capture_note_ = CaptureNoteContext{note_type, std::move(meeting_template), clock_.now()};
}

std::optional<CaptureNoteContext> CaptureCoordinator::capture_note_context() const {
  MutexLock lock(mu_);
  return capture_note_;
}

std::optional<RecordingModeSnapshot> CaptureCoordinator::recording_mode_snapshot() const {
  MutexLock lock(mu_);
  // The session wins when both exist. Otherwise a bound note reports Meeting whatever its note
  // type.
  if (recording_session_) {
    return RecordingModeSnapshot{.mode = recording_session_->mode,
                                 .phase = recording_session_->phase,
                                 .started_at = recording_session_->started_at,
                                 .has_cursor_context = recording_session_->startup_cursor_context.has_value()};
  }
  if (capture_note_) {
    return RecordingModeSnapshot{
        .mode = RecordingMode::Meeting, .phase = RecordingPhase::Active, .started_at = capture_note_->bound_at};
  }
  return std::nullopt;
}

void CaptureCoordinator::clear_capture_owner_context() {
  {
    // One lock covers both resets, so no reader sees the note context outlive its owner here. A
    // session that still exists keeps the capture running.
    MutexLock lock(mu_);
    capture_owner_.reset();
    capture_note_.reset();
  }
  notify_running();
}

}  // namespace orlix::app
