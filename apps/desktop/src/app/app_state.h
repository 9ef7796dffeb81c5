// AppState, the one application state that every command and background task shares. Built once at start-up
// and shared behind a read-write lock (SharedState); it owns the long-lived services that exist in this build
// (the database pool, the audio service when there is one, the API gate) and the bookkeeping that several
// subsystems share: the recording session, the owner and note context of the capture in progress, the notes
// being transcribed, and the generation counters that let long-running work notice that the user cancelled,
// changed privacy settings or started another capture.
//   SharedState shared = make_shared_state(AppState(std::move(deps)));
//   { auto s = shared->read();  auto claim = s->claim_note_transcription(note_id); ... }
//   { auto s = shared->write(); s->configure_audio_input("USB Mic"); }
// Threading: const member functions need only the read side of the lock (what they change sits behind its own
// mutex or is atomic); the others need the write side. Construction never fails: a service that cannot be
// created is logged and left absent, and the features that need it report their own errors.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "app/account_session.h"
#include "app/api_gate.h"
#include "app/audio_service.h"
#include "app/rw_lock.h"
#include "app/steady_clock.h"
#include "orlix/core/clock.h"
#include "orlix/db/connection_pool.h"
#include "orlix/db/entities/note.h"

namespace orlix::app {

struct SessionUser {
  std::string name;
  std::optional<std::string> email;
  std::int64_t id = 0;
  time::Timestamp created_at{};
};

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
  friend bool operator==(const CaptureNoteContext&, const CaptureNoteContext&) = default;
};

enum class RecordingMode : std::uint8_t { Dictation = 0, Meeting = 1, Voice = 2 };
enum class RecordingPhase : std::uint8_t { Starting = 0, Active = 1, Stopping = 2 };
std::string_view display_name(RecordingMode mode);    // "Dictation", "Meeting", "Voice"
std::string_view display_name(RecordingPhase phase);  // "Starting", "Active", "Stopping"

struct RecordingSession {
  std::optional<std::int64_t> note_id;  // absent for a dictation
  time::Timestamp started_at{};
  RecordingMode mode = RecordingMode::Dictation;
  RecordingPhase phase = RecordingPhase::Starting;
};

// The set of notes with a transcription in progress.
class TranscriptionClaims {
 public:
  // Inserts `note_id`; false when it was already there.
  bool insert(std::int64_t note_id);
  void erase(std::int64_t note_id);
  bool contains(std::int64_t note_id) const;

 private:
  mutable std::mutex mu_;
  std::set<std::int64_t> ids_;  // guarded by mu_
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

// What AppState is built from. The pointed-to services must outlive the state.
struct AppStateDeps {
  std::shared_ptr<db::ConnectionPool> db;
  std::filesystem::path recordings_dir;
  std::shared_ptr<const AccountSession> account = std::make_shared<SignedOutSession>();
  // Creates audio services; null in a build without an audio backend, where recording stays unavailable.
  AudioServiceFactory* audio_factory = nullptr;
  BudgetConfig budget{};
  const time::Clock* clock = &time::system_clock();
  const SteadyClock* steady_clock = nullptr;  // null: the real monotonic clock
};

class AppState {
 public:
  // Builds the state in the order of the start-up log: session user, recordings folder, audio service, API
  // gate. Never fails.
  explicit AppState(AppStateDeps deps);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  AppState(AppState&&) = delete;

  const SessionUser& user() const { return user_; }
  const std::shared_ptr<db::ConnectionPool>& db() const { return db_; }
  const std::filesystem::path& recordings_dir() const { return recordings_dir_; }
  const std::shared_ptr<ApiGate>& api_gate() const { return api_gate_; }

  // --- audio input (write lock) ---
  std::shared_ptr<AudioService> audio_service() const { return audio_service_; }
  const std::optional<std::string>& preferred_audio_input() const { return preferred_audio_input_; }
  // Switches to the input `requested` ("", "default" in any case and blanks mean the system default). Does
  // nothing when that input is already in use, defers (logs and drops the request) while a capture is in
  // progress, and otherwise replaces the service; a failed creation keeps the previous one. Never fails.
  void configure_audio_input(std::optional<std::string_view> requested);
  // Creates the service from a put-off creation, once, when there is no service yet.
  void ensure_audio_initialized();
  // A creation put off until a capture needs it; consumed by ensure_audio_initialized().
  void defer_audio_init(AudioServiceConfig config);

  // --- recording session (write lock) ---
  void start_recording_session_with_phase(RecordingMode mode, RecordingPhase phase,
                                          std::optional<std::int64_t> note_id);
  std::optional<RecordingSession> end_recording_session();
  const std::optional<RecordingSession>& recording_session() const { return recording_session_; }
  // Moves the current session to `phase` in place; false when there is no session.
  bool set_recording_phase(RecordingPhase phase);

  // --- transcription claims (read lock) ---
  // A claim on `note_id`, or nothing while another claim on it is alive.
  std::optional<ActiveTranscriptionClaim> claim_note_transcription(std::int64_t note_id) const;

  // --- capture owner and note (read lock) ---
  CaptureOwnerContext current_capture_owner_context() const;
  void bind_capture_owner_context(CaptureOwnerContext context) const;
  std::optional<CaptureOwnerContext> capture_owner_context() const;
  // True when `context` names the account signed in now, in the same sign-in session.
  bool capture_owner_is_current(const CaptureOwnerContext& context) const;
  void bind_capture_note_context(db::NoteType note_type, std::optional<std::string> meeting_template) const;
  std::optional<CaptureNoteContext> capture_note_context() const;
  // Clears the owner context, then the note context.
  void clear_capture_owner_context() const;

  // --- generations ---
  // Incremented by every recording start, stop and cancel, dictation start, stop-and-transcribe, processing
  // cancel, privacy change, sign-out and account deletion. Returns the new value: the token of the capture
  // that the caller starts or ends.
  std::uint64_t advance_capture_generation() const { return capture_generation_.fetch_add(1) + 1; }
  std::uint64_t capture_generation() const { return capture_generation_.load(); }
  // Shared counters that tasks keep after releasing the state lock.
  const std::shared_ptr<std::atomic<std::uint64_t>>& processing_generation() const { return processing_generation_; }
  const std::shared_ptr<std::atomic<std::uint64_t>>& privacy_generation() const { return privacy_generation_; }
  // Changed only under the write lock, by each dictation start.
  std::uint64_t dictation_generation() const { return dictation_generation_; }
  std::uint64_t advance_dictation_generation() { return ++dictation_generation_; }

  // Capture work holds it shared while audio goes out for transcription; a privacy change holds it alone.
  const std::shared_ptr<RwLock<std::monostate>>& privacy_lock() const { return privacy_lock_; }
  // Keeps the pending-transcription retry and stop-and-transcribe from running over each other.
  const std::shared_ptr<std::mutex>& transcription_queue_lock() const { return transcription_queue_lock_; }

 private:
  Result<std::shared_ptr<AudioService>> create_audio_service(const AudioServiceConfig& config) const;

  SessionUser user_;
  std::shared_ptr<db::ConnectionPool> db_;
  std::filesystem::path recordings_dir_;
  std::shared_ptr<const AccountSession> account_;
  AudioServiceFactory* audio_factory_;
  const time::Clock* clock_;

  std::shared_ptr<AudioService> audio_service_;
  std::optional<std::string> preferred_audio_input_;
  std::optional<AudioServiceConfig> pending_audio_init_;

  std::shared_ptr<ApiGate> api_gate_;

  std::optional<RecordingSession> recording_session_;

  std::shared_ptr<std::atomic<std::uint64_t>> processing_generation_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<std::atomic<std::uint64_t>> privacy_generation_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<RwLock<std::monostate>> privacy_lock_ = std::make_shared<RwLock<std::monostate>>();
  std::shared_ptr<TranscriptionClaims> transcription_claims_ = std::make_shared<TranscriptionClaims>();
  std::shared_ptr<std::mutex> transcription_queue_lock_ = std::make_shared<std::mutex>();
  mutable std::mutex capture_owner_mu_;
  mutable std::optional<CaptureOwnerContext> capture_owner_;  // guarded by capture_owner_mu_
  mutable std::mutex capture_note_mu_;
  mutable std::optional<CaptureNoteContext> capture_note_;  // guarded by capture_note_mu_
  std::uint64_t dictation_generation_ = 0;
  mutable std::atomic<std::uint64_t> capture_generation_{0};
};

using SharedState = std::shared_ptr<RwLock<AppState>>;

inline SharedState make_shared_state(AppStateDeps deps) { return std::make_shared<RwLock<AppState>>(std::move(deps)); }

// The input that a requested name selects: absent for the system default (absent, empty or blank, or
// "default" in any letter case), otherwise the name without surrounding white space.
std::optional<std::string> normalise_audio_input(std::optional<std::string_view> requested);

}  // namespace orlix::app
