#include "app/app_state.h"

#include <system_error>

#include "app/logging.h"
#include "orlix/core/log.h"

namespace orlix::app {
namespace {

std::string quoted(const std::filesystem::path& path) {
  std::string out = "\"";
  for (char c : path.string()) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view input_name(const std::optional<std::string>& input) { return input ? *input : "default"; }

}  // namespace

std::string_view display_name(RecordingMode mode) {
  switch (mode) {
    case RecordingMode::Dictation: return "Dictation";
    case RecordingMode::Meeting: return "Meeting";
    case RecordingMode::Voice: return "Voice";
  }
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

std::optional<std::string> normalise_audio_input(std::optional<std::string_view> requested) {
  if (!requested) return std::nullopt;
  const auto name = trim(*requested);
  if (name.empty() || equals_ignoring_ascii_case(name, "default")) return std::nullopt;
  return std::string(name);
}

bool TranscriptionClaims::insert(std::int64_t note_id) {
  std::lock_guard lock(mu_);
  return ids_.insert(note_id).second;
}

void TranscriptionClaims::erase(std::int64_t note_id) {
  std::lock_guard lock(mu_);
  ids_.erase(note_id);
}

bool TranscriptionClaims::contains(std::int64_t note_id) const {
  std::lock_guard lock(mu_);
  return ids_.count(note_id) > 0;
}

AppState::AppState(AppStateDeps deps)
    : db_(std::move(deps.db)),
      recordings_dir_(std::move(deps.recordings_dir)),
      account_(std::move(deps.account)),
      audio_factory_(deps.audio_factory),
      clock_(deps.clock) {
  user_ = SessionUser{.name = "Default User", .email = std::nullopt, .id = 1, .created_at = clock_->now()};
  log::info(kAppTarget, "Initialized session for user: {} (id={})", user_.name, user_.id);

  std::error_code ec;
  std::filesystem::create_directories(recordings_dir_, ec);
  if (ec) {
    log::warn(kAppTarget, "Failed to create recordings directory {}: {}", quoted(recordings_dir_),
              error::describe_io_error(ec));
  } else {
    log::info(kAppTarget, "Using recordings directory at {}", quoted(recordings_dir_));
  }

  auto service = create_audio_service(AudioServiceConfig{});
  if (service) {
    audio_service_ = std::move(*service);
    log::info(kAppTarget, "Audio service initialized successfully");
  } else {
    log::warn(kAppTarget, "Audio service unavailable: {}. Recording disabled.", service.error().to_string());
  }

  const auto steady_now = deps.steady_clock ? deps.steady_clock->now() : std::chrono::steady_clock::now();
  api_gate_ = std::make_shared<ApiGate>(deps.budget, steady_now, clock_->now());
  log::info(kAppTarget, "API gate initialized: daily_limit={}, rpm={}", deps.budget.daily_limit,
            deps.budget.requests_per_minute);
}

Result<std::shared_ptr<AudioService>> AppState::create_audio_service(const AudioServiceConfig& config) const {
  if (audio_factory_ == nullptr) return error::Error::audio("No audio capture backend in this build");
  return audio_factory_->create(config, recordings_dir_);
}

void AppState::configure_audio_input(std::optional<std::string_view> requested) {
  auto input = normalise_audio_input(requested);
  if (audio_service_ && input == preferred_audio_input_) return;
  if (audio_service_ && audio_service_->capture_in_progress()) {
    log::warn(kAppTarget, "Audio input change deferred while capture is active or finalizing (requested={})",
              input_name(input));
    return;
  }
  AudioServiceConfig config;
  config.preferred_device = input;
  auto service = create_audio_service(config);
  if (!service) {
    log::warn(kAppTarget, "Failed to apply audio input {}: {}", input_name(input), service.error().to_string());
    return;
  }
  // The old service shuts its audio thread down once tasks that copied its handle let go of it.
  audio_service_ = std::move(*service);
  preferred_audio_input_ = std::move(input);
  log::info(kAppTarget, "Audio input configured: {}", input_name(preferred_audio_input_));
}

void AppState::defer_audio_init(AudioServiceConfig config) { pending_audio_init_ = std::move(config); }

void AppState::ensure_audio_initialized() {
  if (audio_service_) return;
  auto pending = std::exchange(pending_audio_init_, std::nullopt);
  if (!pending) return;
  auto service = create_audio_service(*pending);
  if (!service) {
    log::warn(kAppTarget, "Audio service lazy init failed: {}", service.error().to_string());
    return;
  }
  audio_service_ = std::move(*service);
  log::info(kAppTarget, "Audio service initialized (lazy)");
}

void AppState::start_recording_session_with_phase(RecordingMode mode, RecordingPhase phase,
                                                  std::optional<std::int64_t> note_id) {
  recording_session_ = RecordingSession{.note_id = note_id, .started_at = clock_->now(), .mode = mode, .phase = phase};
  log::info(kAppTarget, "Started recording session in {} mode ({})", display_name(mode), display_name(phase));
}

std::optional<RecordingSession> AppState::end_recording_session() {
  auto session = std::exchange(recording_session_, std::nullopt);
  if (session) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock_->now() - session->started_at).count();
    log::info(kAppTarget, "Ended recording session ({} mode, {} seconds)", display_name(session->mode), seconds);
  }
  return session;
}

bool AppState::set_recording_phase(RecordingPhase phase) {
  if (!recording_session_) return false;
  recording_session_->phase = phase;
  return true;
}

std::optional<ActiveTranscriptionClaim> AppState::claim_note_transcription(std::int64_t note_id) const {
  if (!transcription_claims_->insert(note_id)) return std::nullopt;
  return std::optional<ActiveTranscriptionClaim>(std::in_place, transcription_claims_, note_id);
}

CaptureOwnerContext AppState::current_capture_owner_context() const {
  return {account_->local_owner_key(), account_->session_generation()};
}

void AppState::bind_capture_owner_context(CaptureOwnerContext context) const {
  std::lock_guard lock(capture_owner_mu_);
  capture_owner_ = std::move(context);
}

std::optional<CaptureOwnerContext> AppState::capture_owner_context() const {
  std::lock_guard lock(capture_owner_mu_);
  return capture_owner_;
}

bool AppState::capture_owner_is_current(const CaptureOwnerContext& context) const {
  return context.owner_key == account_->local_owner_key() &&
         context.session_generation == account_->session_generation();
}

void AppState::bind_capture_note_context(db::NoteType note_type, std::optional<std::string> meeting_template) const {
  std::lock_guard lock(capture_note_mu_);
  capture_note_ = CaptureNoteContext{note_type, std::move(meeting_template)};
}

std::optional<CaptureNoteContext> AppState::capture_note_context() const {
  std::lock_guard lock(capture_note_mu_);
  return capture_note_;
}

void AppState::clear_capture_owner_context() const {
  {
    std::lock_guard lock(capture_owner_mu_);
    capture_owner_.reset();
  }
  std::lock_guard lock(capture_note_mu_);
  capture_note_.reset();
}

}  // namespace orlix::app
