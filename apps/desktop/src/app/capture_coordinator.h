// The bookkeeping of captures that several commands and tasks share: the recording session of a dictation,
// the owner and note context of the capture in progress, the notes being transcribed, the generation counters
// that let long-running work notice that the user cancelled, changed privacy settings or started another
// capture, and the locks that keep transcription and privacy changes apart.
//   auto& capture = state.capture();
//   capture.bind_capture_owner_context(capture.current_capture_owner_context());
//   if (auto claim = capture.claim_note_transcription(note_id)) { ... }   // released with the claim
//   capture.clear_capture_owner_context();
// A capture counts as running while an owner context is bound or a recording session exists; the running
// listener hears every change of that (the desktop holds the Escape shortcut only then).
// Thread-safe: every member may be called from any thread. The coordinator itself never waits for I/O; the
// listener, which may, is called with none of its locks held.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "contracts/account_session.h"
#include "app/cursor_context.h"
#include "app/dictation_lifecycle.h"
#include "app/dictation_lane.h"
#include "app/rw_lock.h"
#include "orlix/core/change_notifier.h"
#include "contracts/watch.h"
#include "orlix/core/clock.h"
#include "orlix/core/expected.h"
#include "orlix/core/mutex.h"
#include "orlix/core/steady_clock.h"
#include "orlix/core/uuid.h"
#include "orlix/db/entities/note.h"

namespace orlix::platform {
class EventSink;
}

namespace orlix::app {

// The account that owns the capture in progress.
struct CaptureOwnerContext {
  std::string owner_key;
  std::uint64_t session_generation = 0;
  friend bool operator==(const CaptureOwnerContext&, const CaptureOwnerContext&) = default;
};

// The note kind and meeting template of the capture in progress.
struct CaptureNoteContext {
  db::NoteType note_type = db::NoteType::Voice;
  std::optional<std::string> meeting_template;
  time::Timestamp bound_at{};  // when the capture bound it: the start shown for the capture
  friend bool operator==(const CaptureNoteContext&, const CaptureNoteContext&) = default;
};

enum class RecordingMode : std::uint8_t { Dictation = 0, Meeting = 1, Voice = 2 };
enum class RecordingPhase : std::uint8_t { Starting = 0, Active = 1, Stopping = 2 };
std::string_view display_name(RecordingMode mode);    // "Dictation", "Meeting", "Voice"
std::string_view display_name(RecordingPhase phase);  // "Starting", "Active", "Stopping"

struct RecordingSession {
  std::optional<std::int64_t> note_id;  // absent for a dictation
  time::Timestamp started_at{};  // wall time, for display
  // The same start on the steady clock: a duration measured from it survives the wall clock being set back.
  time::SteadyClock::time_point started_steady{};
  RecordingMode mode = RecordingMode::Dictation;
  RecordingPhase phase = RecordingPhase::Starting;
  // A dictation's focused application as captured during its start-up; absent until one is attached.
  std::optional<CursorContext> startup_cursor_context;
};

// What is recording now, for the front end's indicators: the dictation's session, or a capture whose note
// context is bound, which counts as a meeting from its bind (active, never with a cursor context).
struct RecordingModeSnapshot {
  RecordingMode mode = RecordingMode::Dictation;
  RecordingPhase phase = RecordingPhase::Starting;
  time::Timestamp started_at{};
  bool has_cursor_context = false;
};

// What a dictation start holds once its session and operation exist: the dictation generation, the capture's
// owner and the operation as begun.
struct DictationStartTicket {
  std::uint64_t generation = 0;
  CaptureOwnerContext owner;
  DictationLifecycleSnapshot operation;
};

// What a dictation cancel holds once it has moved the session to Stopping.
struct DictationCancelTicket {
  std::uint64_t generation = 0;
  std::string operation_id;
};

// What a dictation stop holds once it has moved the session to Stopping: the dictation generation it stops,
// its operation and the session as it was (start times, start-up cursor context).
struct DictationStopTicket {
  std::uint64_t generation = 0;
  std::string operation_id;
  RecordingSession session;
};

// A stop that found its dictation still starting: it waits on `startups` (subscribed before the lock was
// released, so no activation is missed) and then resumes.
struct DictationStopStartupWait {
  std::uint64_t generation = 0;
  std::string operation_id;
  contracts::WatchReceiver<std::uint64_t> startups;
};

using DictationStopBegin = std::variant<DictationStopTicket, DictationStopStartupWait>;

// Why the coordinator refused a dictation stop its claim on the session.
struct DictationStopRefusal {
  enum class Reason {
    NoOperation,           // no live operation of the current dictation generation
    NoSession,             // no recording session
    OtherCapture,          // the session, or the capture with a bound note context, is another mode's
    AlreadyStopping,       // the session is Stopping already
    ChangedDuringStartup,  // after the start-up wait: another dictation began, or the session is another mode's
    EndedDuringStartup,    // after the start-up wait: the session is gone
    StartupTimedOut,       // the start-up wait ran out before the dictation became Active
  };
  Reason reason;
  RecordingMode mode = RecordingMode::Dictation;  // the other capture's mode, with OtherCapture
};

// Why a dictation could not begin to start: nothing was begun.
enum class DictationStartRefusal {
  AudioBusy,              // the audio still captures or finalizes
  PreviousStillStopping,  // the recording session of another capture is still stopping
  AnotherStillStarting,   // the current dictation's start is still running, its microphone perhaps not yet open
};

// The set of notes with a transcription in progress.
class TranscriptionClaims {
 public:
  // Inserts `note_id`; false when it was already there.
  bool insert(std::int64_t note_id);
  void erase(std::int64_t note_id);
  bool contains(std::int64_t note_id) const;

 private:
  mutable Mutex mu_;
  std::set<std::int64_t> ids_ ORLIX_GUARDED_BY(mu_);
};

// A note's transcription slot. Releasing the claim (destroying it) frees the note for another transcription,
// whatever path the transcription took. Move-only.
class ActiveTranscriptionClaim {
 public:
  ActiveTranscriptionClaim(std::shared_ptr<TranscriptionClaims> claims, std::int64_t note_id)
      : claims_(std::move(claims)), note_id_(note_id) {}
  ActiveTranscriptionClaim(ActiveTranscriptionClaim&& other) noexcept
      : claims_(std::move(other.claims_)), note_id_(other.note_id_) {}
  ActiveTranscriptionClaim& operator=(ActiveTranscriptionClaim&&) = delete;
  ~ActiveTranscriptionClaim() {
    if (claims_) claims_->erase(note_id_);
  }
  std::int64_t note_id() const { return note_id_; }

 private:
  std::shared_ptr<TranscriptionClaims> claims_;
  std::int64_t note_id_;
};

class CaptureCoordinator {
 public:
  // `account` and the clocks must outlive the coordinator.
  CaptureCoordinator(std::shared_ptr<const contracts::AccountSession> account, const time::Clock& clock,
                     const time::SteadyClock& steady)
      : account_(std::move(account)), clock_(clock), steady_(steady) {}

  // --- capture running ---
  // `listener` is called at once, then after every change of whether a capture runs, on the thread that made
  // the change and with no lock of the coordinator held. Calls from several threads may overlap or arrive out
  // of order, so the listener reads capture_running() itself, under a lock of its own: the last call to take
  // that lock sees the final value. Replaces an earlier listener.
  void set_running_listener(std::function<void()> listener);
  bool capture_running() const;

  // --- recording session ---
  void start_recording_session_with_phase(RecordingMode mode, RecordingPhase phase,
                                          std::optional<std::int64_t> note_id);
  std::optional<RecordingSession> end_recording_session();
  std::optional<RecordingSession> recording_session() const;
  // Runs `hook` once, with no lock held, when the session that started at `started_at` ends or another takes
  // its place; at once when that session is no longer the current one.
  void on_recording_session_end(time::Timestamp started_at, std::function<void()> hook);
  // Moves the current session to `phase` in place; false when there is no session.
  bool set_recording_phase(RecordingPhase phase);
  // Keeps a copy of `context` on the running dictation, replacing an earlier one, when the dictation that the
  // capture began under is still the current one: the dictation generation is still `capture_generation`,
  // and a session exists in Dictation mode that is not Stopping (a stop or cancel sets that phase). Otherwise
  // changes nothing. True when it attached. Checked and written under one lock.
  bool attach_startup_cursor_context(std::uint64_t capture_generation, const CursorContext& context);

  // --- dictation lifecycle ---
  // Each operation checks and changes the dictation operations under the coordinator's lock and emits
  // "dictation-lifecycle" under it, so the events of one operation leave in the order of its changes.
  // A new operation of `generation` in PreparingAudio, with a fresh capture id and then a fresh operation id
  // (time-ordered, 32 lower-case hexadecimal digits). Neither logs nor emits: the start emits the snapshot.
  DictationLifecycleSnapshot begin_dictation_operation(std::uint64_t generation, std::string owner_key,
                                                       std::uint64_t privacy_generation);
  // Moves the operation to `phase`: logs "Dictation lifecycle transitioned (...)" and emits the snapshot. A
  // refusal logs "Dictation lifecycle transition rejected (...)" with the reason, emits nothing and gives none.
  std::optional<DictationLifecycleSnapshot> transition_dictation_lifecycle(platform::EventSink& events,
                                                                           std::string_view operation_id,
                                                                           DictationPhase phase);
  // Binds `provider` to the operation and emits the snapshot; a refusal logs "Could not bind dictation
  // provider (...)" with the reason and emits nothing.
  void set_dictation_lifecycle_provider(platform::EventSink& events, std::string_view operation_id,
                                        std::string provider);
  // While a dictation's session exists, its operation for the current dictation generation; otherwise, or
  // when it has none, the latest operation; none before any dictation.
  std::optional<DictationLifecycleSnapshot> current_dictation_lifecycle() const;
  // Ends the recording session only when it is a dictation's and the dictation generation is still
  // `generation`; true when it did.
  bool end_dictation_session_if_generation(std::uint64_t generation);

  // --- the dictation's control commands ---
  // A place in the lane of the dictation's control commands (app/dictation_lane.h), behind every command that
  // arrived before.
  DictationLanePlace join_dictation_lane() { return dictation_lane_->arrive(); }

  // --- dictation start and cancel, one step each under the lock ---
  // The start's first step: refuses AudioBusy while `audio_busy()`, PreviousStillStopping while the session
  // stops, and AnotherStillStarting while the current dictation's start is still running (until
  // end_dictation_start()), so that a start sent with another leaves that one alone. Ends a session left
  // without audio and without a running start (logging the ghost warning); advances the dictation generation,
  // records a Dictation session in Starting and begins its operation with the signed-in owner and the privacy
  // generation. Emits nothing.
  Expected<DictationStartTicket, DictationStartRefusal> begin_dictation_start(const std::function<bool()>& audio_busy);
  // The start begun as `generation` has ended, however it went: its session, if still there, is a ghost to the
  // next start.
  void end_dictation_start(std::uint64_t generation);
  // A start's steps after its microphone opened check that its dictation is still starting: its generation
  // current, its session a Dictation in Starting and its operation not yet ended. A dictation whose operation
  // ended (a stop that gave up waiting for it failed it) while its session stayed is ended in the same step,
  // so that nothing of it is left to record.
  //
  // Remembers `audio_capture` (the audio service's capture generation of the start's capture) as the
  // dictation's capture, whatever follows. While the dictation is still starting: binds its owner as the
  // capture's, moves its operation to OpeningTransport (emitting the snapshot) and answers true. Otherwise
  // false.
  bool open_dictation_transport(platform::EventSink& events, const DictationStartTicket& ticket,
                                std::uint64_t audio_capture);
  // While the dictation of `generation` is still starting: makes its session Active, tells the start-up
  // watchers and answers true. Otherwise false.
  bool activate_dictation_session(std::uint64_t generation);
  // A receiver of the dictation generations whose session has just become Active. Subscribe before reading
  // the session, so that an activation between the read and the wait is not missed.
  contracts::WatchReceiver<std::uint64_t> dictation_startups() const { return dictation_startups_.subscribe(); }
  // True once a stop has claimed the dictation of `generation` (moved its session to Stopping): from then on
  // the stop owns its operation, and the start ends without touching it.
  bool dictation_stop_claimed(std::uint64_t generation) const;
  // The start's last step. Started: its session is still the current Active dictation and its operation live.
  // ClaimedByStop: its own stop took it over, and the operation is the stop's. Ended: a cancel or another
  // dictation ended it, or its operation ended (its session is then ended in the same step); a live operation
  // is moved to Cancelled (emitting the snapshot) in the same step.
  enum class DictationStartEnd { Started, ClaimedByStop, Ended };
  DictationStartEnd conclude_dictation_start(platform::EventSink& events, const DictationStartTicket& ticket);
  // The cancel's claim on the running dictation: "No canonical lifecycle for active dictation" without a live
  // operation of the current generation, "No active dictation to cancel" without a Dictation session;
  // otherwise the session is moved to Stopping.
  Expected<DictationCancelTicket, std::string> begin_dictation_cancel();
  // The cancel of a dictation whose start is still running and has not opened its microphone (the session still
  // Starting): moves its operation to Cancelled (emitting the snapshot) and ends its session, so that the start
  // throws its capture away as soon as it has one. False, changing nothing, when there is no such dictation.
  bool cancel_dictation_still_starting(platform::EventSink& events);
  // A dictation's capture still recording after its dictation ended without it (its start could not throw it
  // away): true when `audio_capture`, the audio service's running capture, is the one the last dictation start
  // opened, no operation of the current dictation is live, and no capture of another mode is recorded. The
  // dictation's session, if still there, ends and the capture's owner is cleared in the same step; the caller
  // holds the capture's claim and ends the capture.
  bool end_orphaned_dictation(std::uint64_t audio_capture);

  // --- dictation stop, one step each under the lock ---
  // The stop's first step: refuses NoOperation without a live operation of the current generation, NoSession
  // without a session, OtherCapture for another capture's session (its mode) or for a capture whose note
  // context is bound (Meeting), AlreadyStopping while Stopping. A Starting session gives the start-up wait; an
  // Active one is moved to Stopping and gives the ticket.
  Expected<DictationStopBegin, DictationStopRefusal> begin_dictation_stop();
  // The stop's step after its start-up wait: refuses ChangedDuringStartup when another dictation began (the
  // waited operation is then moved to Cancelled, emitting its snapshot) or the session is no longer a
  // dictation's, EndedDuringStartup without a session. Otherwise the session is moved to Stopping, whatever
  // its phase, and gives the ticket.
  Expected<DictationStopTicket, DictationStopRefusal> resume_dictation_stop(platform::EventSink& events,
                                                                            const DictationStopStartupWait& wait);
  // The stop's step when its start-up wait ran out. A dictation that became Active meanwhile is claimed as
  // resume_dictation_stop() claims it. Otherwise the waited operation fails (RetryableFailure, emitting its
  // snapshot) and, while the dictation is still starting, its session ends and the capture's owner is cleared,
  // as cancel_dictation_still_starting() ends it, so that its start throws its capture away once it has one;
  // refuses StartupTimedOut.
  Expected<DictationStopTicket, DictationStopRefusal> expire_dictation_stop_wait(platform::EventSink& events,
                                                                                 const DictationStopStartupWait& wait);

  // --- transcription claims ---
  // A claim on `note_id`, or nothing while another claim on it is alive.
  std::optional<ActiveTranscriptionClaim> claim_note_transcription(std::int64_t note_id) const;

  // --- capture owner and note ---
  CaptureOwnerContext current_capture_owner_context() const;
  void bind_capture_owner_context(CaptureOwnerContext context);
  std::optional<CaptureOwnerContext> capture_owner_context() const;
  // True when `context` names the account signed in now, in the same sign-in session.
  bool capture_owner_is_current(const CaptureOwnerContext& context) const;
  void bind_capture_note_context(db::NoteType note_type, std::optional<std::string> meeting_template);
  std::optional<CaptureNoteContext> capture_note_context() const;
  // The recording session, else the bound note context, copied under one lock; none when nothing records.
  std::optional<RecordingModeSnapshot> recording_mode_snapshot() const;
  // Clears the owner context, then the note context.
  void clear_capture_owner_context();

  // --- generations ---
  // Incremented by every recording start, stop and cancel, dictation start, stop-and-transcribe, processing
  // cancel, privacy change, sign-out and account deletion. Returns the new value: the token of the capture
  // that the caller starts or ends.
  std::uint64_t advance_capture_generation() { return capture_generation_.fetch_add(1) + 1; }
  std::uint64_t capture_generation() const { return capture_generation_.load(); }
  // Shared counters that tasks keep for as long as their work runs.
  const std::shared_ptr<std::atomic<std::uint64_t>>& processing_generation() const { return processing_generation_; }
  const std::shared_ptr<std::atomic<std::uint64_t>>& privacy_generation() const { return privacy_generation_; }
  // Moves the privacy generation and wakes the waits registered on privacy_moves(): work that recorded the old
  // one drops its result.
  void advance_privacy_generation() {
    privacy_generation_->fetch_add(1);
    privacy_moves_->notify_all();
  }
  // Notified by each advance_privacy_generation(), so that a wait guarded by the generation ends at its move.
  const std::shared_ptr<ChangeNotifier>& privacy_moves() const { return privacy_moves_; }
  // Advanced by each dictation start.
  std::uint64_t dictation_generation() const { return dictation_generation_.load(); }
  std::uint64_t advance_dictation_generation() { return dictation_generation_.fetch_add(1) + 1; }

  // Capture work holds it shared while audio goes out for transcription; a privacy change holds it alone.
  const std::shared_ptr<RwLock<std::monostate>>& privacy_lock() const { return privacy_lock_; }
  // Keeps the pending-transcription retry and stop-and-transcribe from running over each other.
  const std::shared_ptr<std::mutex>& transcription_queue_lock() const { return transcription_queue_lock_; }

 private:
  bool running_locked() const ORLIX_REQUIRES(mu_) { return capture_owner_.has_value() || recording_session_.has_value(); }
  // The dictation of `generation` is the current one and its session is still Starting.
  bool dictation_starting_locked(std::uint64_t generation) const ORLIX_REQUIRES(mu_);
  DictationLifecycleSnapshot begin_operation_locked(std::uint64_t generation, std::string owner_key,
                                                    std::uint64_t privacy_generation) ORLIX_REQUIRES(mu_);
  std::optional<DictationLifecycleSnapshot> transition_locked(platform::EventSink& events,
                                                              std::string_view operation_id, DictationPhase phase)
      ORLIX_REQUIRES(mu_);
  // Tells the listener whether a capture runs now. Call without mu_ held.
  void notify_running() ORLIX_EXCLUDES(mu_);
  // The log line and listener call of a session that has just ended. Call without mu_ held.
  void report_ended_session(const RecordingSession& session) ORLIX_EXCLUDES(mu_);
  using SessionEndHooks = std::vector<std::function<void()>>;
  // The current session's end hooks, taken as it ends or is replaced; run them without mu_ held.
  SessionEndHooks take_session_end_hooks_locked() ORLIX_REQUIRES(mu_) { return std::exchange(session_end_hooks_, {}); }
  static void run_session_end_hooks(SessionEndHooks hooks);
  // A dictation's session as it ended under mu_, with its end hooks; empty when there was none.
  struct EndedSession {
    std::optional<RecordingSession> session;
    SessionEndHooks hooks;
  };
  // The dictation of `generation` is still starting and its operation live; a dictation still starting whose
  // operation ended has its session taken into `ended`.
  bool start_goes_on_locked(std::uint64_t generation, EndedSession& ended) ORLIX_REQUIRES(mu_);
  // Takes the current session with its end hooks and clears the capture's owner.
  EndedSession end_dictation_session_locked() ORLIX_REQUIRES(mu_);
  // Runs what end_dictation_session_locked() took, without mu_ held: the hooks, the log line and the listener.
  void finish_ended_session(EndedSession ended) ORLIX_EXCLUDES(mu_);
  // Moves the dictation of `generation` to Stopping for its stop.
  DictationStopTicket claim_for_stop_locked(std::uint64_t generation, std::string operation_id) ORLIX_REQUIRES(mu_);

  const std::shared_ptr<const contracts::AccountSession> account_;
  const time::Clock& clock_;
  const time::SteadyClock& steady_;

  mutable Mutex mu_;
  std::optional<RecordingSession> recording_session_ ORLIX_GUARDED_BY(mu_);
  SessionEndHooks session_end_hooks_ ORLIX_GUARDED_BY(mu_);  // of recording_session_
  std::uint64_t stop_claimed_generation_ ORLIX_GUARDED_BY(mu_) = 0;  // the last dictation a stop claimed
  std::uint64_t running_start_generation_ ORLIX_GUARDED_BY(mu_) = 0;  // the dictation whose start runs; 0: none
  // The audio service's capture generation of the capture the last dictation start opened; 0: none.
  std::uint64_t dictation_audio_capture_ ORLIX_GUARDED_BY(mu_) = 0;
  std::optional<CaptureOwnerContext> capture_owner_ ORLIX_GUARDED_BY(mu_);
  std::optional<CaptureNoteContext> capture_note_ ORLIX_GUARDED_BY(mu_);
  DictationLifecycle dictation_lifecycle_ ORLIX_GUARDED_BY(mu_){clock_};
  uuid::V7Generator operation_ids_{clock_};

  Mutex listener_mu_;
  std::shared_ptr<const std::function<void()>> listener_ ORLIX_GUARDED_BY(listener_mu_);

  std::shared_ptr<TranscriptionClaims> transcription_claims_ = std::make_shared<TranscriptionClaims>();
  std::shared_ptr<std::atomic<std::uint64_t>> processing_generation_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<std::atomic<std::uint64_t>> privacy_generation_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<ChangeNotifier> privacy_moves_ = std::make_shared<ChangeNotifier>();
  std::shared_ptr<RwLock<std::monostate>> privacy_lock_ = std::make_shared<RwLock<std::monostate>>();
  std::shared_ptr<std::mutex> transcription_queue_lock_ = std::make_shared<std::mutex>();
  std::atomic<std::uint64_t> capture_generation_{0};
  std::atomic<std::uint64_t> dictation_generation_{0};
  contracts::WatchSender<std::uint64_t> dictation_startups_{0};
  const std::shared_ptr<DictationLane> dictation_lane_ = std::make_shared<DictationLane>();
};

}  // namespace orlix::app
