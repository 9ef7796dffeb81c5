#include "dictation/dictation_stop.h"

#include <memory>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/bounded_wait.h"
#include "app/capture_delivery_fence.h"
#include "app/privacy_settings.h"
#include "app/recording_overlay.h"
#include "auth_store/auth_store.h"
#include "capture/stopped_capture.h"
#include "dictation/cursor_context_capture.h"
#include "dictation/dictation_background_extraction.h"
#include "dictation/dictation_delivery.h"
#include "dictation/dictation_format_stage.h"
#include "dictation/dictation_history.h"
#include "dictation/dictation_log.h"
#include "dictation/dictation_stop_rules.h"
#include "dictation/dictation_transcript.h"
#include "dictation/live_session_aborts.h"
#include "dictation/orphaned_dictation_capture.h"
#include "dictation/paste_target_choice.h"
#include "dictation/pending_dictation_recording.h"
#include "dictation/recording_stop_task.h"
#include "dictation/stopped_dictation_note.h"
#include "dictation/text_length.h"
#include "orlix/core/log.h"
#include "records/capture_text.h"

namespace orlix::dictation {
namespace {

using app::DictationPhase;
using Clock = time::SteadyClock;
using Kind = StopFailureKind;
using Outcome = StopResult<DictationStopResult>;

constexpr std::string_view kDictationCancelled = "Dictation cancelled";

std::int64_t ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

StopFailure refused(const app::DictationStopRefusal& refusal) {
  using Reason = app::DictationStopRefusal::Reason;
  switch (refusal.reason) {
    case Reason::NoOperation:
      return {Kind::NoOperation, "No canonical lifecycle for active dictation"};
    case Reason::NoSession:
      return {Kind::NoSession, "No active dictation session"};
    case Reason::OtherCapture:
      return {Kind::OtherCapture,
              fmt::format("Current recording is {} mode, not dictation", app::display_name(refusal.mode))};
    case Reason::AlreadyStopping:
      return {Kind::AlreadyStopping, "Dictation is already stopping"};
    case Reason::ChangedDuringStartup:
      return {Kind::ChangedDuringStartup, "Dictation session changed during startup wait"};
    case Reason::EndedDuringStartup:
      return {Kind::EndedDuringStartup, "Dictation ended during startup"};
    case Reason::StartupTimedOut:
      return {Kind::StartupTimedOut, "Dictation startup timed out"};
  }
  return {Kind::NoSession, "No active dictation session"};
}

// One stop from its first read to its reply. Owns what the run keeps (its account, the generations it
// started under, its operation, the stopped recording while a retry may still need it) and every way out
// that moves the lifecycle.
class StopRun {
 public:
  StopRun(app::AppHandle& app, DictationStopOptions options, DictationTurn turn)
      : turn_(std::move(turn)),
        app_(app),
        state_(*app.state),
        capture_(state_.capture()),
        clock_(state_.steady_clock()),
        options_(options),
        pipeline_start_(clock_.now()),
        owner_(capture_.capture_owner_context().value_or(capture_.current_capture_owner_context())),
        fence_(owner_, app.state, app.platform.events),
        processing_generation_(capture_.processing_generation()->load()),
        privacy_generation_(capture_.privacy_generation()->load()) {}

  Outcome run() {
    auto ticket = claim_session();
    if (!ticket && (ticket.error().kind() == Kind::NoOperation || ticket.error().kind() == Kind::NoSession)) {
      keep_orphaned_capture();
    }
    turn_.end();  // the command behind it finds the session stopping, or what refused this stop
    if (!ticket) return ticket.error();
    begin_finalizing(*ticket);
    if (is_too_short_dictation(duration_ms_)) return take_short_road();
    auto transcript = stop_and_transcribe();
    if (!transcript) return transcript.error();
    return format_and_deliver(*transcript);
  }

 private:
  // --- the road's three parts ---
  // The operation finalizing, the paste target chosen and the duration measured.
  void begin_finalizing(const app::DictationStopTicket& ticket) {
    generation_ = ticket.generation;
    run_id_ = ticket.operation_id;
    move_to(DictationPhase::Finalizing);
    log::info(kDictationTarget, "Dictation pipeline started (run_id={}, format_with_ai={}, paste={})", run_id_,
              options_.format_with_ai, options_.paste);
    target_ = choose_paste_target_at_stop(ticket.session.startup_cursor_context,
                                          capture_cursor_context(app_.platform.desktop_input, state_.clock(),
                                                                 app_.runtime.stop_token()));
    duration_ms_ = dictation_duration_ms(ticket.session, clock_.now());
  }

  // The capture stopped and its transcript, checked against the generations it started under.
  StopResult<DictationTranscriptResult> stop_and_transcribe() {
    (void)app_.platform.events.emit_json("dictation-processing", "null");
    transcription_start_ = clock_.now();
    auto stopped = stop_capture();
    if (!stopped) return end_failed_stop(std::move(stopped.error()));
    (void)capture_.end_dictation_session_if_generation(generation_);
    auto transcript = transcribe(std::move(*stopped));
    if (!transcript) return end_failed_transcription(transcript.error());
    if (processing_moved() || privacy_moved()) return end_cancelled_after_transcription();
    log_transcription_stage(*transcript);
    return std::move(*transcript);
  }

  // The text formatted, delivered, kept and announced.
  Outcome format_and_deliver(const DictationTranscriptResult& transcript) {
    capture_.set_dictation_lifecycle_provider(app_.platform.events, run_id_, transcript.provider);
    move_to(DictationPhase::Formatting);
    const auto formatted = run_dictation_format_stage(app_, {.transcript = transcript.text,
                                                             .run_id = run_id_,
                                                             .target = target_,
                                                             .owner = owner_,
                                                             .privacy_generation = privacy_generation_,
                                                             .format_with_ai = options_.format_with_ai});
    const auto& format = formatted.outcome;
    if (privacy_moved()) return end_privacy_moved_after_formatting();
    if (processing_moved()) return end_cancelled_before_paste(transcript, format);
    if (!fence_.is_current()) return end_preserved(transcript, format);

    move_to(DictationPhase::Delivering);
    const auto delivery_start = clock_.now();
    const auto delivered = deliver_dictation_text(
        app_, {.text = format.formatted_text, .paste = options_.paste, .target = target_, .run_id = run_id_,
               .fence = fence_});
    if (std::holds_alternative<DeliveryAccountSwitched>(delivered)) return end_preserved(transcript, format);
    if (const auto* failed = std::get_if<DeliveryFailed>(&delivered)) {
      return end_failed_delivery(transcript, format, failed->failure);
    }
    pasted_to_ = std::get<Delivered>(delivered).pasted_to;
    const auto delivery_ms = ms_between(delivery_start, clock_.now());

    keep_in_history(transcript, format);
    store_and_enrich(transcript, format);
    fence_.emit("dictation-complete", json::Value(format.formatted_text));
    log::info(kDictationTarget,
              "Dictation pipeline complete in {}ms (run_id={}, transcribe={}ms, format={}ms, paste={}ms, pasted_to={})",
              ms_between(pipeline_start_, clock_.now()), run_id_, transcribe_ms_, formatted.elapsed_ms, delivery_ms,
              log::untrusted(pasted_to_.value_or("clipboard")));
    hide_overlay_later();
    return finish(format.formatted_text);
  }

  // --- the session ---
  // The session moved to Stopping, after waiting for a dictation that is still starting.
  StopResult<app::DictationStopTicket> claim_session() {
    auto begun = capture_.begin_dictation_stop();
    if (!begun) return refused(begun.error());
    if (auto* ticket = std::get_if<app::DictationStopTicket>(&*begun)) return std::move(*ticket);
    auto& wait = std::get<app::DictationStopStartupWait>(*begun);
    const auto notified = app::run_within_or_stop<bool>(
        app_.runtime, clock_, kDictationStartupWait, app_.runtime.stop_token(),
        [startups = wait.startups](std::stop_token stop) mutable { return startups.changed(stop); });
    auto resumed = notified ? capture_.resume_dictation_stop(app_.platform.events, wait)
                            : capture_.expire_dictation_stop_wait(app_.platform.events, wait);
    if (!resumed) return refused(resumed.error());
    return std::move(*resumed);
  }

  void move_to(DictationPhase phase) {
    (void)capture_.transition_dictation_lifecycle(app_.platform.events, run_id_, phase);
  }

  // --- the audio ---
  // A dictation shorter than the shortest one kept: its audio is thrown away.
  Outcome take_short_road() {
    const auto service = state_.audio_input().service();
    std::unique_ptr<contracts::RecordingOperationClaim> claim;
    if (service && service->capture_active()) {
      auto claimed = service->begin_recording_operation("cancel");
      if (!claimed) return StopFailure(Kind::CancelRefused, claimed.error());
      claim = std::move(*claimed);
    }
    move_to(DictationPhase::Cancelled);
    (void)capture_.end_dictation_session_if_generation(generation_);
    if (claim) (void)service->cancel_claimed();
    capture_.clear_capture_owner_context();
    abort_live_dictation_session(app_, kShortRecordingAbortReason);
    abort_cloud_live_dictation_session(app_, kShortRecordingAbortReason);
    (void)app_.platform.events.emit_json("dictation-cancelled", "null");
    return StopFailure(Kind::TooShort, "Recording too short. Hold the key longer to dictate.");
  }

  // A capture left recording by a dictation that ended without it is stopped, and its audio waits for a retry
  // as a failed transcription's does.
  void keep_orphaned_capture() {
    const auto service = state_.audio_input().service();
    if (!service) return;
    auto claim = service->begin_recording_operation("stop");
    if (!claim || !end_orphaned_dictation_capture(app_, *service)) return;
    auto stopped = recording_stop_task(app_, service, std::move(*claim));
    if (!stopped || capture::reject_empty_stopped_capture(stopped->recording)) return;
    save_pending_dictation_recording(state_, owner_.owner_key, stopped->recording, fence_);
  }

  // The stopped recording with its live sessions, checked for samples; it is kept for a retry from here on.
  StopResult<RecordingStopOutcome> stop_capture() {
    local_only_ = app::outbound_calls_blocked(state_);
    const auto service = state_.audio_input().service();
    if (!service) return StopFailure(Kind::AudioUnavailable, "Audio service not available");
    auto claim = service->begin_recording_operation("stop");
    if (!claim) return StopFailure(Kind::StopNotReserved, "Failed to reserve recording stop: ", claim.error());
    auto stopped = recording_stop_task(app_, service, std::move(*claim));
    if (!stopped) return stopped.error();
    if (auto empty = capture::reject_empty_stopped_capture(stopped->recording)) {
      return StopFailure(Kind::EmptyRecording, std::move(*empty));
    }
    retry_slot_ = stopped->recording;
    return std::move(*stopped);
  }

  DictationTranscriptOutcome transcribe(RecordingStopOutcome stopped) {
    auto transcript = stop_recording_internal(app_, {.cloud_live = std::move(stopped.cloud),
                                                     .recording = std::move(stopped.recording),
                                                     .owner = owner_,
                                                     .direct_live = std::move(stopped.direct),
                                                     .transcription = state_.transcription_service(),
                                                     .offline_only = local_only_,
                                                     .run_id = run_id_,
                                                     .captured_privacy_generation = privacy_generation_,
                                                     .stop = options_.stop});
    transcribe_ms_ = ms_between(transcription_start_, clock_.now());
    return transcript;
  }

  void log_transcription_stage(const DictationTranscriptResult& transcript) const {
    const std::size_t chars = char_count(transcript.text);
    const double per_second =
        duration_ms_ < 1 ? 0.0 : static_cast<double>(chars) * 1000.0 / static_cast<double>(duration_ms_);
    log::info(kDictationTarget,
              "Dictation pipeline: transcription stage complete in {}ms (run_id={}, provider={}, chars={}, "
              "chars_per_s_audio={:.1f}, duration_ms={})",
              transcribe_ms_, run_id_, transcript.provider, chars, per_second, duration_ms_);
  }

  // Queues the kept recording for the retry pass under the dictation's account, once.
  void queue_for_retry() {
    if (!retry_slot_) return;
    const auto recording = std::exchange(retry_slot_, std::nullopt);
    save_pending_dictation_recording(state_, owner_.owner_key, *recording, fence_);
  }

  // --- the generations ---
  bool processing_moved() const { return capture_.processing_generation()->load() != processing_generation_; }
  bool privacy_moved() const { return capture_.privacy_generation()->load() != privacy_generation_; }

  // --- the text's way out ---
  void keep_in_history(const DictationTranscriptResult& transcript, const DictationFormatOutcome& format) const {
    if (auto failed = save_dictation_history(state_, owner_.owner_key, transcript.text, format, target_)) {
      log::warn(kDictationTarget, "Failed to persist dictation history: {}", failed->text());
    }
  }

  // Whether the note is enriched in the background: outbound text allowed, and a local processor or the
  // dictation's account still signed in with a token.
  bool background_extraction_allowed() const {
    const bool extraction_allowed = !app::outbound_calls_blocked(state_);
    const bool has_local_ai = *state_.ai_processor()->read() != nullptr;
    const bool has_cloud_auth =
        capture_.capture_owner_is_current(owner_) && state_.auth_store()->get_access_token().has_value();
    const bool should_run = extraction_allowed && (has_local_ai || has_cloud_auth);
    log::info(kDictationTarget,
              "Dictation background extraction gate evaluated (has_local_ai={}, has_cloud_auth={}, "
              "extraction_allowed={}, should_run={})",
              has_local_ai, has_cloud_auth, extraction_allowed, should_run);
    return should_run;
  }

  // The note, announced through the fence, and its enrichment started when the gate lets it run. A failed
  // save is only logged: the recording's sidecar stays, so the next start recovers the audio.
  void store_and_enrich(const DictationTranscriptResult& transcript, const DictationFormatOutcome& format) {
    const bool enrich = background_extraction_allowed();
    const auto note_id = save_stopped_dictation_note(
        state_, transcript, format, target_, enrich ? db::ProcessingStatus::Pending : db::ProcessingStatus::Completed);
    if (!note_id) {
      log::warn(kDictationTarget, "Failed to save dictation note: {}", note_id.error().text());
      return;
    }
    fence_.emit_body("note-created", *note_id);
    if (!enrich) return;
    start_dictation_background_extraction(app_, {.note_id = *note_id,
                                                 .transcript = transcript.text,
                                                 .owner_key = transcript.owner_key,
                                                 .fence = fence_,
                                                 .privacy_generation_at_capture = privacy_generation_});
  }

  // A dictation started meanwhile keeps its overlay.
  void hide_overlay_later() const {
    const app::AppHandle* handle = &app_;
    app_.runtime.spawn_after(kOverlayHideDelay, [handle] {
      if (!handle->state->capture().recording_session()) app::hide_recording_overlay(handle->platform.window_shell);
    });
  }

  // --- the ways out ---
  Outcome finish(const std::string& text) {
    if (!fence_.is_current()) {
      move_to(DictationPhase::Cancelled);
      return StopFailure(Kind::SavedToOriginalAccount, std::string(app::kCaptureSavedToOriginalAccount));
    }
    move_to(DictationPhase::Completed);
    return DictationStopResult{.text = text,
                               .duration_ms = duration_ms_,
                               .auto_stopped = is_auto_stopped_dictation(duration_ms_),
                               .pasted_to = pasted_to_};
  }

  StopFailure end_failed_stop(StopFailure failure) {
    move_to(DictationPhase::RetryableFailure);
    (void)capture_.end_dictation_session_if_generation(generation_);
    (void)app_.platform.events.emit("dictation-failed", json::Value(failure.text()));
    return failure;
  }

  StopFailure end_failed_transcription(const TranscriptFailure& failure) {
    const bool no_speech = failure.kind() == TranscriptFailureKind::NoSpeech;
    if (!no_speech) queue_for_retry();
    (void)app_.platform.events.emit("dictation-failed", json::Value(failure.text()));
    move_to(no_speech ? DictationPhase::FatalFailure : DictationPhase::RetryableFailure);
    if (no_speech) return failure_as(Kind::NoSpeech, failure);
    if (failure.kind() == TranscriptFailureKind::Stopped) return failure_as(Kind::TranscriptionStopped, failure);
    return failure_as(Kind::TranscriptionFailed, failure);
  }

  StopFailure end_cancelled_after_transcription() {
    queue_for_retry();
    (void)app_.platform.events.emit_json("dictation-cancelled", "null");
    move_to(DictationPhase::Cancelled);
    log::info(kDictationTarget, "Dictation pipeline cancelled after transcription (run_id={}); audio kept for retry",
              run_id_);
    return StopFailure(Kind::Cancelled, std::string(kDictationCancelled));
  }

  StopFailure end_privacy_moved_after_formatting() {
    queue_for_retry();
    (void)app_.platform.events.emit_json("dictation-cancelled", "null");
    move_to(DictationPhase::Cancelled);
    log::info(kDictationTarget,
              "Dictation pipeline stopped after a privacy-policy change (run_id={}); audio kept for retry", run_id_);
    return StopFailure(Kind::PrivacyChanged, std::string(app::kPrivacyChangedWhileProcessing));
  }

  StopFailure end_cancelled_before_paste(const DictationTranscriptResult& transcript,
                                          const DictationFormatOutcome& format) {
    if (auto saved = save_stopped_dictation_note(state_, transcript, format, target_, db::ProcessingStatus::Completed);
        !saved) {
      log::warn(kDictationTarget, "Failed to save dictation note: {}", saved.error().text());
    }
    (void)app_.platform.events.emit_json("dictation-cancelled", "null");
    move_to(DictationPhase::Cancelled);
    log::info(kDictationTarget, "Dictation pipeline cancelled before paste (run_id={}); note saved without paste",
              run_id_);
    return StopFailure(Kind::Cancelled, std::string(kDictationCancelled));
  }

  StopFailure end_preserved(const DictationTranscriptResult& transcript, const DictationFormatOutcome& format) {
    auto kept = preserve_dictation_after_account_switch(state_, owner_, transcript, format, target_);
    move_to(DictationPhase::Cancelled);
    if (!kept) return failure_as(Kind::PreservationFailed, kept.error());
    return StopFailure(Kind::SavedToOriginalAccount, std::string(app::kCaptureSavedToOriginalAccount));
  }

  // The words are kept as on success, so that the user can take them from the history; only their delivery
  // failed.
  StopFailure end_failed_delivery(const DictationTranscriptResult& transcript, const DictationFormatOutcome& format,
                                  const DictationFailure& failure) {
    keep_in_history(transcript, format);
    store_and_enrich(transcript, format);
    StopFailure stopped = failure_as(Kind::DeliveryFailed, failure);
    (void)app_.platform.events.emit("dictation-failed", json::Value(stopped.text()));
    move_to(DictationPhase::RetryableFailure);
    return stopped;
  }

  DictationTurn turn_;
  app::AppHandle& app_;
  const app::AppState& state_;
  app::CaptureCoordinator& capture_;
  Clock& clock_;
  const DictationStopOptions options_;
  const Clock::time_point pipeline_start_;
  const app::CaptureOwnerContext owner_;
  const app::CaptureDeliveryFence fence_;
  const std::uint64_t processing_generation_;
  const std::uint64_t privacy_generation_;

  std::uint64_t generation_ = 0;
  std::string run_id_;
  std::optional<app::CursorContext> target_;
  std::int64_t duration_ms_ = 0;
  bool local_only_ = false;
  std::optional<audio::RecordingResultDto> retry_slot_;
  Clock::time_point transcription_start_{};
  std::int64_t transcribe_ms_ = 0;
  std::optional<std::string> pasted_to_;
};

}  // namespace

StopResult<DictationStopResult> stop_dictation_and_paste(app::AppHandle& app, DictationStopOptions options,
                                                         app::DictationLanePlace place) {
  return stop_dictation_and_paste(app, options, DictationTurn::take(app, std::move(place), "stop_dictation_and_paste"));
}

StopResult<DictationStopResult> stop_dictation_and_paste(app::AppHandle& app, DictationStopOptions options,
                                                         DictationTurn turn) {
  return StopRun(app, options, std::move(turn)).run();
}

}  // namespace orlix::dictation
