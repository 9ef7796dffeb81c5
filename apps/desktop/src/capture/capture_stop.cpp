/*
 * Ends a capture in two halves: the first puts the audio and a pending note in the database, the
 * second decides what that note becomes. The owner, note type, settings and processing generation
 * are read into one snapshot before the audio stops, and the later writes use its owner key, so an
 * account switch midway does not redirect them. The stored rows and the transcription claim then
 * pass to an outcome object, which turns the transcription's answer into one ending, and that
 * ending into writes, events and a reply. Refusals must come before the audio is stopped, and the
 * rows must be stored before transcription begins.
 */
#include "capture/capture_stop.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/capture_delivery_fence.h"
#include "app/capture_status.h"
#include "app/logging.h"
#include "app/pooled_write.h"
#include "app/transcription_runtime.h"
#include "auth_store/auth_store.h"
#include "capture/stopped_recording_transcription.h"
#include "capture/stopped_capture.h"
#include "capture/transcript_segments.h"
#include "enrichment/capture_enrichment.h"
#include "enrichment/capture_memory_context.h"
#include "notes/note_lookups.h"
#include "notes/owner_scope.h"
#include "orlix/ai/processor.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/agent_tasks.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/transcriptions.h"
#include "orlix/json/value.h"
#include "orlix/json/writer.h"
#include "records/capture_text.h"

namespace orlix::capture {
namespace {

using CaptureReply = CaptureResult<CaptureResultResponse>;
using Transcribed = Expected<StoppedRecordingTranscription, TranscriptionFailure>;

// What the stop holds for its whole run, read once before the audio stops.
struct CaptureSnapshot {
  app::CaptureOwnerContext owner;
  db::NoteType note_type = db::NoteType::Voice;
  std::optional<std::string> meeting_template;
  // A copy, so a settings change during the stop cannot alter redaction or the enrichment's
  // configuration halfway. A privacy change is noticed separately, through the transcription
  // runtime.
  agent::AgentConfig config;
  bool local_only = false;
  // Only compared for equality, in store_transcript(): a value that has moved since the stop began
  // counts as a cancellation.
  std::uint64_t processing_generation = 0;
};

// An override wins over the capture's own note type, and Voice is the fallback when there is
// neither. The template is filled for Meeting alone: overriding a voice capture that has no
// template to Meeting gives "generic", while overriding a "standup" meeting to Voice leaves the
// template empty.
CaptureSnapshot take_snapshot(const app::AppState& state, std::optional<db::NoteType> override_type) {
  const auto& capture = state.capture();
  CaptureSnapshot snapshot;
  // The context bound to the capture comes first; the current account's context stands in only
  // when none is bound.
  snapshot.owner = capture.capture_owner_context().value_or(capture.current_capture_owner_context());
  const auto note_context = capture.capture_note_context();
  snapshot.note_type = override_type ? *override_type : note_context ? note_context->note_type : db::NoteType::Voice;
  if (snapshot.note_type == db::NoteType::Meeting) {
    snapshot.meeting_template =
        note_context && note_context->meeting_template ? *note_context->meeting_template : std::string("generic");
  }
  snapshot.config = state.agent().config_copy();
  snapshot.local_only = !snapshot.config.privacy.allows_cloud_calls();
  // Read before the audio stops, so that a cancellation at any later point of the stop, even while
  // the rows are being stored, shows up as a difference.
  snapshot.processing_generation = capture.processing_generation()->load(std::memory_order_acquire);
  return snapshot;
}

std::string metadata_text(const json::Value& metadata) { return json::json_value_to_string(metadata); }

// Why the stop cannot begin, before anything is stopped: the owner's rows could not be claimed for the capture's
// own account, or local-only mode has no local model to transcribe with.
std::optional<Failure> stop_refusal(const app::AppState& state, const CaptureSnapshot& snapshot) {
  // After an account switch the claiming of rows is skipped rather than refused, so the stop goes
  // on and still stores the capture under its own owner key.
  if (state.capture().capture_owner_is_current(snapshot.owner)) {
    const auto aliases = state.auth_store()->local_owner_aliases();
    if (auto claimed = notes::ensure_local_owner_scope(*state.db(), snapshot.owner.owner_key, aliases); !claimed) {
      return store_failure(claimed.error());
    }
  }
  // Only a service that is present but has no local model is refused. A missing service passes
  // this check, and the audio is then stopped and stored before transcription is tried.
  if (snapshot.local_only && state.transcription_service() && !state.transcription_service()->has_local_model()) {
    return Failure(CaptureFailureKind::Failed, "Offline-only mode requires a local Whisper model path.");
  }
  return std::nullopt;
}

// The stored rows of a stopped capture, and the claim that keeps the retry queue off its note while this stop
// transcribes it; the enrichment the transcript is handed to holds it until that ends, otherwise it is released
// when the stop returns.
struct StoredCapture {
  db::PendingCaptureRows rows;
  // Held by pointer so that ownership can move from here to the outcome and on to the enrichment
  // job without the claim being released on the way.
  std::unique_ptr<app::ActiveTranscriptionClaim> claim;
};

// Stores the recording, a placeholder transcription and note and their link in one transaction under the
// queue's lock, removes the recovery sidecar, and claims the note's transcription. When the store fails the
// WAV and its sidecar stay: the next start queues the capture again.
CaptureResult<StoredCapture> store_pending_capture(const app::AppState& state, const CaptureSnapshot& snapshot,
                                                   const audio::RecordingResultDto& stopped) {
  auto& capture = state.capture();
  // Held until the function returns, so for anyone taking the same lock the pending rows appear
  // and are claimed in one step. Claiming after unlocking would leave a gap in which the note
  // could be picked up a second time.
  std::lock_guard persisting(*capture.transcription_queue_lock());
  json::Value metadata{{"pendingTranscription", true},
                       {"explicitCapture", snapshot.note_type == db::NoteType::Meeting}};
  db::PendingCaptureInput input{.owner_key = snapshot.owner.owner_key,
                                .file_path = stopped.wav_path,
                                .meeting_template = snapshot.meeting_template,
                                .metadata = metadata_text(metadata),
                                .duration_ms = static_cast<std::int64_t>(stopped.duration_ms),
                                .file_size_bytes = recording_file_size(stopped.wav_path),
                                .captured_at = stopped.captured_at,
                                .note_type = snapshot.note_type};
  // A failed acquire is folded into the same result as a failed insert, so both leave through the
  // one Store failure below, before the sidecar is touched.
  auto conn = state.db()->acquire();
  Result<db::PendingCaptureRows> stored =
      conn ? db::NoteRecordingRepository(state.clock()).create_pending_capture(**conn, input)
           : Result<db::PendingCaptureRows>(conn.error());
  if (!stored) return Failure(CaptureFailureKind::Store, "Failed to save durable recording chain: ", stored.error());
  // Must follow the successful store: the sidecar is what lets the next start queue the WAV again,
  // so removing it earlier would lose the capture if the insert failed.
  acknowledge_stored_capture(stopped);
  auto claimed = capture.claim_note_transcription(stored->note.id);
  // This return comes after the rows are stored, so the note stays in the database as pending;
  // just this stop gives up on transcribing it.
  if (!claimed) return Failure(CaptureFailureKind::Busy, "Pending note transcription ownership was already claimed");
  return StoredCapture{.rows = std::move(*stored),
                       .claim = std::make_unique<app::ActiveTranscriptionClaim>(std::move(*claimed))};
}

// "note-created" and the early reply's note id, for the window of the capture's own account only; the signal
// is not called otherwise.
void announce_note_created(const app::AppHandle& app, const CaptureSnapshot& snapshot, std::int64_t note_id,
                           const NoteCreatedSignal& note_signal) {
  if (app.state->capture().capture_owner_is_current(snapshot.owner)) {
    (void)app.platform.events.emit("note-created", json::Value(note_id));
    // Callers may pass nullptr, and calling an empty std::function throws.
    if (note_signal) note_signal(note_id);
    return;
  }
  log::info(app::kAppTarget, "Capture persisted without cross-account UI delivery note_id={} owner_key={}", note_id,
            snapshot.owner.owner_key);
}

// Moves the live transcript out of `stopped`, so `stopped.live` must not be read afterwards.
// `stopped.recording` is only copied from and stays whole for the outcome. The stop token is
// combined with the application's runtime, so that either can end the transcription.
Transcribed transcribe_stopped_capture(const app::AppHandle& app, const app::TranscriptionRuntime& runtime,
                                       const CaptureSnapshot& snapshot, StoppedCaptureAudio& stopped,
                                       std::stop_token stop) {
  const app::AppState& state = *app.state;
  const TranscriptionEnv env{.clock = state.steady_clock(),
                             .wall_clock = state.clock(),
                             .runtime = app.runtime,
                             .stop = transcription_stop(std::move(stop), app.runtime)};
  const StoppedRecording recording{.wav_path = stopped.recording.wav_path,
                                   .duration_ms = stopped.recording.duration_ms};
  return try_transcribe_stopped_recording(env, runtime, recording, snapshot.owner.owner_key, std::move(stopped.live),
                                          snapshot.local_only);
}

// The reply of the outcomes that store no transcript.
CaptureResultResponse untranscribed_reply(const audio::RecordingResultDto& recording, std::int64_t note_id,
                                          std::string_view provider) {
  // The text is empty, and `provider` carries the reason in place of an engine:
  // "local_duration_limit", "cancelled" or "pending". The duration is still the recording's real
  // one.
  return CaptureResultResponse{
      .file_path = recording.wav_path,
      .duration_ms = recording.duration_ms,
      .transcription = notes::types::TranscriptResponse{.text = "",
                                                 .language = "unknown",
                                                 .confidence = 0,
                                                 .duration_ms = recording.duration_ms,
                                                 .segments = {},
                                                 .provider = std::string(provider)},
      .note_id = note_id,
  };
}

// How a stored capture ends, in the order finish() decides it.
enum class CaptureEnding {
  Transcribed,      // the transcript is stored and the note handed to enrichment
  Silent,           // no speech: the rows and the audio are removed
  TooLongForLocal,  // local-only and longer than the local engine takes: kept, out of automatic retries
  KeptAfterCancel,  // processing was cancelled or the privacy settings moved: kept pending for a retry
  KeptPending,      // the transcription or its storing failed: kept pending for the retry queue
};

// The second half of a stop: the stored capture, its transcription's answer, and the note it becomes.
class CaptureOutcome {
 public:
  // The fence is built from snapshot_.owner, so snapshot_ must stay declared before fence_:
  // members are initialised in declaration order, not in the order of this list. `rows` is read
  // only here, for the ids and the creation date. The app handle is kept by reference and must
  // outlive the object.
  CaptureOutcome(const app::AppHandle& app, CaptureSnapshot snapshot, audio::RecordingResultDto recording,
                 const db::PendingCaptureRows& rows, std::shared_ptr<app::ActiveTranscriptionClaim> claim,
                 app::TranscriptionRuntime runtime)
      : app_(app),
        state_(*app.state),
        snapshot_(std::move(snapshot)),
        recording_(std::move(recording)),
        ids_{rows.note.id, rows.recording.id, rows.transcription.id},
        claim_(std::move(claim)),
        note_date_(time::local_date(rows.note.created_at)),
        runtime_(std::move(runtime)),
        fence_(snapshot_.owner, app.state, app.platform.events) {}

  // Call it once, because the endings move out the reply and the claim. The decision runs first
  // and leaves its findings in members, which end() then acts on. `started` is the beginning of
  // the whole stop, so the elapsed time that is logged includes stopping and storing the audio.
  CaptureReply finish(Transcribed transcribed, time::SteadyClock::time_point started) {
    return end(transcribed ? store_transcript(std::move(*transcribed), started) : ending_of(transcribed.error()));
  }

 private:
  const std::string& owner_key() const { return snapshot_.owner.owner_key; }

  // --- the decision ---

  CaptureEnding ending_of(const TranscriptionFailure& failure) {
    switch (failure.kind()) {
      case TranscriptionFailureReason::NoSpeech:
        log::info(app::kAppTarget, "Transcription found no speech; removing placeholder note {} from the retry queue",
                  ids_.note_id);
        return CaptureEnding::Silent;
      case TranscriptionFailureReason::LocalDurationLimit:
        // Outside local-only mode this limit is an ordinary failure: the break leads to the
        // pending path, and the note stays open to a retry.
        if (!snapshot_.local_only) break;
        log::info(app::kAppTarget,
                  "Offline recording exceeds the bounded local Whisper window; keeping audio without automatic "
                  "retries note_id={} duration_ms={}",
                  ids_.note_id, recording_.duration_ms);
        // Kept for mark_too_long(), which writes it to both the metadata and the processing
        // status.
        failure_text_ = failure.text();
        return CaptureEnding::TooLongForLocal;
      case TranscriptionFailureReason::Stopped:
        log::info(app::kAppTarget, "Transcription stopped before it finished; note {} stays pending", ids_.note_id);
        break;
      case TranscriptionFailureReason::PrivacyChanged:
      case TranscriptionFailureReason::AccountChanged:
      case TranscriptionFailureReason::Failed:
        break;
    }
    // Stopped, PrivacyChanged, AccountChanged and Failed all arrive here and end as KeptPending. A
    // privacy change reported by the transcription itself is therefore stored as a transcription
    // error, unlike one found in store_transcript(), which ends as KeptAfterCancel.
    return pending_after(failure_as(CaptureFailureKind::Failed, failure));
  }

  // Also the way out when a finished transcript cannot be stored. The text must be set before
  // returning, since end() copies it into the note's metadata.
  CaptureEnding pending_after(const Failure& failure) {
    failure_text_ = failure.text();
    log::warn(app::kAppTarget, "Transcription failed, note {} saved as pending: {}", ids_.note_id,
              log::untrusted(failure_text_));
    return CaptureEnding::KeptPending;
  }

  // Stores the transcript and hands the note to enrichment, unless processing was cancelled, the privacy
  // settings moved, or the text is blank.
  CaptureEnding store_transcript(StoppedRecordingTranscription transcribed, time::SteadyClock::time_point started) {
    // Any difference counts: 4 at the stop and 5 now means cancelled. Both flags are set before
    // the test, because the metadata records each of them.
    cancelled_ = state_.capture().processing_generation()->load(std::memory_order_acquire) !=
                 snapshot_.processing_generation;
    privacy_moved_ = runtime_.privacy_changed();
    if (cancelled_ || privacy_moved_) {
      log::info(app::kAppTarget,
                "Processing or privacy policy changed during transcription for note {}; keeping audio for retry",
                ids_.note_id);
      return CaptureEnding::KeptAfterCancel;
    }
    auto& out = transcribed.transcription;
    // Text of nothing but white space is treated like NoSpeech, which removes the rows and the
    // audio. The test comes after the cancellation check, so a cancelled capture keeps its audio
    // even when its transcript is blank.
    if (text::trim_white_space(out.text).empty()) return CaptureEnding::Silent;
    // Works on a reference into `transcribed`, so the adjusted segments are both the ones
    // serialised for storage and the ones the reply is built from.
    keep_inside_recording(out.segments, recording_.duration_ms);

    const bool redact = snapshot_.config.privacy.redact_mode;
    const std::string provider = transcription_provider_name(transcribed);
    // Two texts go on from here. The stored one, redacted when the mode asks for it, goes to the
    // transcription row and the agent task; the enrichment job receives both.
    const std::string stored_text = records::redact_if_needed(out.text, redact);
    const auto elapsed = std::chrono::duration<double>(state_.steady_clock().now() - started);
    log::info(app::kAppTarget, "Transcription complete: {} chars, language: {}, provider: {}, has_summary: {}, elapsed: {:.3f}s",
              out.text.size(), log::untrusted(out.language), provider, out.summary.has_value(), elapsed.count());

    // Without its transcript the note would be completed empty and leave the retry queue: it stays pending.
    if (auto stored = write_transcription(transcribed, provider, stored_text, redact); !stored) {
      return pending_after(Failure(CaptureFailureKind::Store, "Failed to store transcript: ", stored.error()));
    }
    write_title_and_clear_metadata(out);
    log::info(app::kAppTarget, "Note {} updated with transcription, status=Pending, has_summary={}", ids_.note_id,
              out.summary.has_value());

    // Moves the claim into the enrichment job, so the outcome no longer holds it after this call.
    hand_off(out.text, stored_text);
    announce_processed();
    // Set on this path alone, just before Transcribed is returned; end() relies on that when it
    // dereferences the optional.
    reply_ = transcribed_capture_reply(recording_, transcribed, ids_.note_id);
    return CaptureEnding::Transcribed;
  }

  // --- the endings ---

  // Every way a stored capture ends. All but a transcribed capture end the note's pipeline here; the
  // enrichment that a transcript is handed to ends it otherwise.
  CaptureReply end(CaptureEnding ending) {
    switch (ending) {
      case CaptureEnding::Transcribed:
        return deliver(std::move(*reply_));
      case CaptureEnding::Silent:
        discard_terminal_silence_chain(*state_.db(), state_.clock(), owner_key(), recording_.wav_path,
                                       state_.recordings_dir(), ids_);
        close_pipeline();
        // Silence is answered with a failure although the stop itself worked, because no note
        // remains whose id could be returned.
        return Failure(CaptureFailureKind::Failed, std::string(kNoSpeechDetected));
      case CaptureEnding::TooLongForLocal:
        mark_too_long();
        close_pipeline();
        return deliver(untranscribed_reply(recording_, ids_.note_id, "local_duration_limit"));
      case CaptureEnding::KeptAfterCancel:
        // The metadata tells the two causes apart and the reply does not: a privacy change alone
        // stores cancelled false and privacyPolicyChanged true, yet the provider still reads
        // "cancelled".
        return keep_pending(json::Value{{"pendingTranscription", true},
                                        {"cancelled", cancelled_},
                                        {"privacyPolicyChanged", privacy_moved_}},
                            "cancelled");
      case CaptureEnding::KeptPending:
        return keep_pending(json::Value{{"pendingTranscription", true}, {"transcriptionError", failure_text_}},
                            "pending");
    }
    return Failure(CaptureFailureKind::Failed, std::string(kNoSpeechDetected));  // unreachable: every ending is listed
  }

  // Each reply that carries a note passes the owner check here. An account switch during the stop
  // turns it into a failure for the caller, while the rows already written stay as they are.
  CaptureReply deliver(CaptureResultResponse reply) {
    return deliver_to_capture_owner(state_, snapshot_.owner, std::move(reply));
  }

  // Undoes the processing state that the stop set for this note id. A new ending that stores no
  // transcript has to call it too, or the application would go on showing the note as processing.
  void close_pipeline() {
    fence_.emit_body("note-ai-complete", ids_.note_id);
    (void)app::background_safe_reset_note_to_idle(app_, ids_.note_id);
  }

  // Left pending for the retry queue, with what the queue and the window need to know.
  CaptureReply keep_pending(const json::Value& metadata, std::string_view provider) {
    // Written before the event goes out, so a listener that reads the note on
    // "transcription-pending" finds the new metadata already there, provided the write succeeded.
    replace_metadata(metadata);
    fence_.emit_body("transcription-pending", ids_.note_id);
    close_pipeline();
    return deliver(untranscribed_reply(recording_, ids_.note_id, provider));
  }

  // --- the writes ---

  template <class Write>
  void write_note(std::string_view what, Write&& write) {
    // A failure is logged and dropped, so one failed write neither blocks the next nor changes the
    // reply. The transcript does not go through here, because its failure has to change the
    // ending.
    app::write_logging_failure(*state_.db(), {.what = what, .note = "captured note", .note_id = ids_.note_id},
                               std::forward<Write>(write));
  }

  // Callers pass a complete object rather than a patch, which is why each of them states
  // pendingTranscription again.
  void replace_metadata(const json::Value& metadata) {
    const std::string text = metadata_text(metadata);
    write_note("metadata", [&](db::Connection& conn) -> Status {
      auto r = db::NoteRepository(state_.clock()).replace_metadata(conn, owner_key(), ids_.note_id, text);
      if (!r) return r.error();
      return ok();
    });
  }

  // The note of audio too long for the local engine, kept for the user to transcribe by hand.
  void mark_too_long() {
    db::NoteRepository notes(state_.clock());
    write_note("title", [&](db::Connection& conn) {
      return notes.update_title_summary(conn, owner_key(), ids_.note_id, "Long recording", std::nullopt);
    });
    // Turning pendingTranscription off, together with the Failed status below, keeps the note out
    // of automatic retries; a retry would only meet the same length limit again.
    replace_metadata(json::Value{
        {"pendingTranscription", false}, {"audioSavedLocally", true}, {"transcriptionError", failure_text_}});
    write_note("processing status", [&](db::Connection& conn) {
      return notes.update_processing_status(conn, owner_key(), ids_.note_id, db::ProcessingStatus::Failed,
                                            failure_text_);
    });
  }

  // Segments carry the words themselves: redact mode stores none, as it stores no text.
  Status write_transcription(const StoppedRecordingTranscription& transcribed, const std::string& provider,
                             const std::string& stored_text, bool redact) {
    const auto& out = transcribed.transcription;
    std::optional<std::string> segments_json;
    // A live transcript stores no segments either, whatever the mode. Only a transcript that is
    // not live, with redact off, gets word timestamps; the other three combinations leave them
    // empty.
    if (!transcribed.from_live && !redact) segments_json = serialize_segments_for_storage(out.segments);
    auto conn = state_.db()->acquire();
    if (!conn) return conn.error();
    auto updated = db::TranscriptionRepository(state_.clock())
                       .update_result(**conn, owner_key(), ids_.transcription_id,
                                      db::TranscriptionResult{.text = stored_text,
                                                              .language = out.language,
                                                              .provider = provider,
                                                              .word_timestamps = segments_json,
                                                              .confidence = out.confidence});
    if (!updated) return updated.error();
    return ok();
  }

  // Call it only once the transcript is stored. Both writes merely log their failures, so a failed
  // title does not stop the metadata from being cleared.
  void write_title_and_clear_metadata(const stt::TranscriptionOutput& out) {
    const std::string title = records::capture_title(out.text);
    write_note("title", [&](db::Connection& c) -> Status {
      auto r = db::NoteRepository(state_.clock())
                   .update_title_summary(c, owner_key(), ids_.note_id, title,
                                         out.summary ? std::optional<std::string_view>(*out.summary) : std::nullopt);
      if (!r) return r.error();
      return ok();
    });
    // Clears the pendingTranscription mark set when the capture was stored. Done before the
    // transcript is in place, it could leave a note with neither text nor a pending mark.
    write_note("metadata", [&](db::Connection& c) -> Status {
      auto r = db::NoteRepository(state_.clock()).replace_metadata(c, owner_key(), ids_.note_id, std::nullopt);
      if (!r) return r.error();
      return ok();
    });
  }

  // --- after a stored transcript ---

  void hand_off(const std::string& transcript, const std::string& stored_text) {
    auto memory = enrichment::build_capture_memory_context(state_, owner_key(), snapshot_.config);
    // Sampled once and used for both the agent task and the route, so the two agree even if the
    // processor is replaced in between.
    const bool has_processor = static_cast<bool>(*state_.ai_processor()->read());
    std::optional<std::int64_t> agent_task_id;
    // Local-only mode creates no agent task and asks for no access token, even when a processor is
    // configured.
    if (has_processor && !snapshot_.local_only) {
      json::Value input{{"note_id", ids_.note_id}, {"transcription", stored_text}};
      // Fills agent_task_id by reference. If the task cannot be created the id stays empty, and
      // the enrichment job is still handed over.
      write_note("agent task", [&](db::Connection& c) -> Status {
        auto r = db::AgentTaskRepository(state_.clock())
                     .create(c, "note_processing", metadata_text(input), "extract-v1.9", 1, std::nullopt);
        if (!r) return r.error();
        agent_task_id = r->id;
        return ok();
      });
    }
    std::optional<std::string> token;
    if (!snapshot_.local_only) token = enrichment::capture_enrichment_token(app_, owner_key());

    enrichment::CaptureEnrichmentJob job{
        .note_id = ids_.note_id,
        .note_type = snapshot_.note_type,
        .meeting_template = snapshot_.meeting_template,
        .note_date = note_date_,
        .transcript = transcript,
        .stored_text = stored_text,
        .owner_key = owner_key(),
        .owner = snapshot_.owner,
        .access_token = token,
        .processing_generation_at_stop = snapshot_.processing_generation,
        .scope = enrichment::ProcessingScope::from_runtime(runtime_),
        .memory = std::move(memory),
        .config = snapshot_.config,
        .user_id = state_.user().id,
        .started_at = state_.steady_clock().now(),
        .agent_task_id = agent_task_id,
        .claim = std::move(claim_),
    };
    // Chosen from three facts: a processor, local-only mode and a token. The token was copied into
    // the job, so it can still be tested here.
    const auto route = enrichment::choose_capture_enrichment_route(has_processor, snapshot_.local_only, token.has_value());
    enrichment::hand_off_capture_enrichment(app_, route, std::move(job));
  }

  // Best effort: a changed owner, no free connection or an unreadable note ends it without an
  // event, and the reply is unaffected because the transcript is already stored.
  void announce_processed() {
    if (!state_.capture().capture_owner_is_current(snapshot_.owner)) return;
    std::optional<db::NoteWithData> note;
    {
      // The inner scope gives the connection back before fetch_note_tags() is handed the database,
      // so this method does not hold one connection while another is being asked for.
      auto conn = state_.db()->acquire();
      if (!conn) return;
      auto read = db::NoteRepository(state_.clock()).get_with_data(**conn, owner_key(), ids_.note_id);
      if (!read || !*read) return;
      note = std::move(**read);
    }
    const std::int64_t ids[] = {ids_.note_id};
    auto tags = notes::types::fetch_note_tags(*state_.db(), ids);
    std::vector<std::string> note_tags;
    // If the tags cannot be read, the note is still announced, without them.
    if (tags) {
      if (auto found = tags->find(ids_.note_id); found != tags->end()) note_tags = std::move(found->second);
    }
    const auto response = notes::types::note_with_data_to_response(std::move(*note), std::move(note_tags), 0, 1,
                                                            state_.recordings_dir());
    fence_.emit_json("processing-complete", notes::types::note_response_to_json(response));
  }

  const app::AppHandle& app_;
  const app::AppState& state_;
  CaptureSnapshot snapshot_;
  audio::RecordingResultDto recording_;
  PendingCaptureIds ids_;
  // The note's transcription claim; the enrichment the transcript is handed to holds it from then on.
  std::shared_ptr<app::ActiveTranscriptionClaim> claim_;
  // The local date on which the note row was created, fixed early so that a slow transcription
  // cannot shift it: a note created at 23:58 and enriched at 00:03 keeps the earlier day.
  time::Date note_date_;
  app::TranscriptionRuntime runtime_;
  app::CaptureDeliveryFence fence_;
  // What the decision found, for the ending it chose: the failure's text is what the note stores.
  std::string failure_text_;
  bool cancelled_ = false;
  bool privacy_moved_ = false;
  std::optional<CaptureResultResponse> reply_;
};

}  // namespace

CaptureResult<CaptureResultResponse> stop_and_transcribe_owned_with_note_signal(
    const app::AppHandle& app, std::optional<db::NoteType> note_type_override,
    NoteCreatedSignal note_signal, std::stop_token stop) {
  const app::AppState& state = *app.state;
  const auto started = state.steady_clock().now();
  CaptureSnapshot snapshot = take_snapshot(state, note_type_override);
  // Returning here leaves the capture recording, since nothing has been stopped yet.
  if (auto refused = stop_refusal(state, snapshot)) return *refused;

  auto stopped = stop_capture_audio(app, app::kTooltipTranscribing, app::reset_to_idle);
  if (!stopped) return stopped.error();
  // From here until keep(), each early return puts the application back to idle.
  ResetStateOnExit idle_unless_stored(app, app::reset_to_idle);
  auto stored = store_pending_capture(state, snapshot, stopped->recording);
  if (!stored) return stored.error();
  // The note is stored and claimed, so the reset now belongs to the outcome's endings or to the
  // enrichment.
  idle_unless_stored.keep();

  const std::int64_t note_id = stored->rows.note.id;
  announce_note_created(app, snapshot, note_id, note_signal);
  app::background_safe_set_processing(app, note_id);
  log::info(app::kAppTarget, "Recording saved to DB (id={}) with placeholder note (id={})", stored->rows.recording.id,
            note_id);

  // Taken before transcription starts, as the baseline for the later question whether the privacy
  // settings changed while it ran.
  auto runtime = app::TranscriptionRuntime::snapshot_for_capture(state, snapshot.owner);
  auto transcribed = transcribe_stopped_capture(app, runtime, snapshot, *stopped, std::move(stop));
  // The last use of the snapshot, the recording, the claim and the runtime, which are moved in.
  // The transcription above has to come first, because it reads the snapshot and the recording's
  // path.
  CaptureOutcome outcome(app, std::move(snapshot), std::move(stopped->recording), stored->rows,
                         std::move(stored->claim), std::move(runtime));
  return outcome.finish(std::move(transcribed), started);
}

}  // namespace orlix::capture
