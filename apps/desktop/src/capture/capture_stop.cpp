#include "capture/capture_stop.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "capture/audio_liveness.h"
#include "app/capture_delivery_fence.h"
#include "enrichment/capture_enrichment.h"
#include "enrichment/capture_memory_context.h"
#include "app/capture_status.h"
#include "notes/note_lookups.h"
#include "notes/owner_scope.h"
#include "capture/stopped_recording_transcription.h"
#include "capture/transcript_segments.h"
#include "app/transcription_runtime.h"
#include "orlix/ai/processor.h"
#include "orlix/core/local_time.h"
#include "orlix/core/log.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/agent_tasks.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/transcriptions.h"
#include <nlohmann/json.hpp>

#include "orlix/json/value.h"
#include "orlix/json/writer.h"

namespace orlix::commands {
namespace {

using CaptureReply = Expected<CaptureResultResponse, std::string>;

// What the stop holds for its whole run, read once before the audio stops.
struct CaptureSnapshot {
  app::CaptureOwnerContext owner;
  db::NoteType note_type = db::NoteType::Voice;
  std::optional<std::string> meeting_template;
  agent::AgentConfig config;
  bool local_only = false;
  std::uint64_t processing_generation = 0;
};

CaptureSnapshot take_snapshot(const app::AppState& state, std::optional<db::NoteType> override_type) {
  const auto& capture = state.capture();
  CaptureSnapshot snapshot;
  snapshot.owner = capture.capture_owner_context().value_or(capture.current_capture_owner_context());
  const auto note_context = capture.capture_note_context();
  snapshot.note_type = override_type ? *override_type : note_context ? note_context->note_type : db::NoteType::Voice;
  if (snapshot.note_type == db::NoteType::Meeting) {
    snapshot.meeting_template =
        note_context && note_context->meeting_template ? *note_context->meeting_template : std::string("generic");
  }
  snapshot.config = state.agent().config_copy();
  snapshot.local_only = snapshot.config.privacy.offline_only || snapshot.config.privacy.confirm_api_calls;
  snapshot.processing_generation = capture.processing_generation()->load(std::memory_order_acquire);
  return snapshot;
}

std::string metadata_text(const json::Value& metadata) { return json::json_value_to_string(metadata); }

// The reply of the outcomes that store no transcript.
CaptureResultResponse untranscribed_reply(const audio::RecordingResultDto& recording, std::int64_t note_id,
                                          std::string_view provider) {
  return CaptureResultResponse{
      .file_path = recording.wav_path,
      .duration_ms = recording.duration_ms,
      .transcription = types::TranscriptResponse{.text = "",
                                                 .language = "unknown",
                                                 .confidence = 0,
                                                 .duration_ms = recording.duration_ms,
                                                 .segments = {},
                                                 .provider = std::string(provider)},
      .note_id = note_id,
  };
}

std::vector<types::SegmentResponse> segment_responses(const std::vector<stt::TranscriptionSegment>& segments) {
  std::vector<types::SegmentResponse> out;
  out.reserve(segments.size());
  for (const auto& s : segments) {
    out.push_back({.start_ms = s.start_ms, .end_ms = s.end_ms, .text = s.text, .speaker = s.speaker,
                   .confidence = s.confidence});
  }
  return out;
}

// The second half of a stop: the stored capture, its transcription's answer, and the note it becomes.
class CaptureOutcome {
 public:
  CaptureOutcome(const app::AppHandle& app, CaptureSnapshot snapshot, audio::RecordingResultDto recording,
                 db::PendingCaptureRows rows, TranscriptionRuntime runtime)
      : app_(app),
        state_(*app.state),
        snapshot_(std::move(snapshot)),
        recording_(std::move(recording)),
        ids_{rows.note.id, rows.recording.id, rows.transcription.id},
        note_date_(time::local_date(rows.note.created_at)),
        runtime_(std::move(runtime)),
        fence_(snapshot_.owner, app.state, app.platform.events) {}

  CaptureReply finish(Expected<StoppedRecordingTranscription, std::string> transcribed,
                      time::SteadyClock::time_point started) {
    if (!transcribed) return failed(transcribed.error());
    return succeeded(std::move(*transcribed), started);
  }

 private:
  const std::string& owner_key() const { return snapshot_.owner.owner_key; }

  template <class Write>
  void write_note(std::string_view what, Write&& write) {
    auto conn = state_.db()->acquire();
    Status written = conn ? Status(write(**conn)) : Status(conn.error());
    if (!written) {
      log::warn(app::kAppTarget, "Failed to store {} of captured note note_id={} error={}", what, ids_.note_id,
                written.error().to_string());
    }
  }

  void replace_metadata(const json::Value& metadata) {
    const std::string text = metadata_text(metadata);
    write_note("metadata", [&](db::Connection& conn) -> Status {
      auto r = db::NoteRepository(state_.clock()).replace_metadata(conn, owner_key(), ids_.note_id, text);
      if (!r) return r.error();
      return ok();
    });
  }

  void end_pipeline() { (void)background_safe_reset_note_to_idle(app_, ids_.note_id); }

  CaptureReply deliver(CaptureResultResponse reply) {
    return deliver_capture_result(state_, snapshot_.owner, std::move(reply));
  }

  CaptureReply discard_silence() {
    discard_terminal_silence_chain(*state_.db(), state_.clock(), owner_key(), recording_.wav_path,
                                   state_.recordings_dir(), ids_);
    fence_.emit_body("note-ai-complete", ids_.note_id);
    end_pipeline();
    return std::string(kNoSpeechDetected);
  }

  // Left pending for the retry queue, with what the queue and the window need to know.
  CaptureReply keep_pending(const json::Value& metadata, std::string_view provider) {
    replace_metadata(metadata);
    fence_.emit_body("transcription-pending", ids_.note_id);
    fence_.emit_body("note-ai-complete", ids_.note_id);
    end_pipeline();
    return deliver(untranscribed_reply(recording_, ids_.note_id, provider));
  }

  CaptureReply transcription_error(const std::string& error) {
    log::warn(app::kAppTarget, "Transcription failed, note {} saved as pending: {}", ids_.note_id,
              log::untrusted(error));
    return keep_pending(json::Value{{"pendingTranscription", true}, {"transcriptionError", error}}, "pending");
  }

  CaptureReply failed(const std::string& error) {
    if (is_terminal_no_speech_error(error)) {
      log::info(app::kAppTarget, "Transcription found no speech; removing placeholder note {} from the retry queue",
                ids_.note_id);
      return discard_silence();
    }
    if (snapshot_.local_only && is_local_whisper_duration_limit_error(error)) {
      log::info(app::kAppTarget,
                "Offline recording exceeds the bounded local Whisper window; keeping audio without automatic "
                "retries note_id={} duration_ms={}",
                ids_.note_id, recording_.duration_ms);
      db::NoteRepository notes(state_.clock());
      if (auto conn = state_.db()->acquire()) {
        (void)notes.update_title_summary(**conn, owner_key(), ids_.note_id, "Long recording", std::nullopt);
        (void)notes.replace_metadata(
            **conn, owner_key(), ids_.note_id,
            metadata_text(json::Value{
                {"pendingTranscription", false}, {"audioSavedLocally", true}, {"transcriptionError", error}}));
        (void)notes.update_processing_status(**conn, owner_key(), ids_.note_id, db::ProcessingStatus::Failed, error);
      }
      fence_.emit_body("note-ai-complete", ids_.note_id);
      end_pipeline();
      return deliver(untranscribed_reply(recording_, ids_.note_id, "local_duration_limit"));
    }
    return transcription_error(error);
  }

  CaptureReply succeeded(StoppedRecordingTranscription transcribed, time::SteadyClock::time_point started) {
    const bool cancelled = state_.capture().processing_generation()->load(std::memory_order_acquire) !=
                           snapshot_.processing_generation;
    const bool privacy_moved = runtime_.privacy_changed();
    if (cancelled || privacy_moved) {
      log::info(app::kAppTarget,
                "Processing or privacy policy changed during transcription for note {}; keeping audio for retry",
                ids_.note_id);
      return keep_pending(json::Value{{"pendingTranscription", true},
                                      {"cancelled", cancelled},
                                      {"privacyPolicyChanged", privacy_moved}},
                          "cancelled");
    }
    auto& out = transcribed.transcription;
    if (text::trim_white_space(out.text).empty()) return discard_silence();
    keep_inside_recording(out.segments, recording_.duration_ms);

    const bool redact = snapshot_.config.privacy.redact_mode;
    const std::string provider = transcription_provider_name(transcribed);
    const std::string stored_text = redact_if_needed(out.text, redact);
    // Segments carry the words themselves: redact mode stores none, as it stores no text.
    std::optional<std::string> segments_json;
    if (!transcribed.from_live && !redact) segments_json = serialize_segments_for_storage(out.segments);
    const bool has_summary = out.summary.has_value();
    const auto elapsed = std::chrono::duration<double>(state_.steady_clock().now() - started);
    log::info(app::kAppTarget, "Transcription complete: {} chars, language: {}, provider: {}, has_summary: {}, elapsed: {:.3f}s",
              out.text.size(), log::untrusted(out.language), provider, has_summary, elapsed.count());

    // Without its transcript the note would be completed empty and leave the retry queue: it stays pending.
    Status stored = ok();
    {
      auto conn = state_.db()->acquire();
      if (!conn) {
        stored = conn.error();
      } else {
        auto updated = db::TranscriptionRepository(state_.clock())
                           .update_result(**conn, owner_key(), ids_.transcription_id,
                                          db::TranscriptionResult{.text = stored_text,
                                                                  .language = out.language,
                                                                  .provider = provider,
                                                                  .word_timestamps = segments_json,
                                                                  .confidence = out.confidence});
        if (!updated) stored = updated.error();
      }
    }
    if (!stored) return transcription_error("Failed to store transcript: " + stored.error().to_string());

    const std::string title = capture_title(out.text);
    write_note("title", [&](db::Connection& c) -> Status {
      auto r = db::NoteRepository(state_.clock())
                   .update_title_summary(c, owner_key(), ids_.note_id, title,
                                         out.summary ? std::optional<std::string_view>(*out.summary) : std::nullopt);
      if (!r) return r.error();
      return ok();
    });
    write_note("metadata", [&](db::Connection& c) -> Status {
      auto r = db::NoteRepository(state_.clock()).replace_metadata(c, owner_key(), ids_.note_id, std::nullopt);
      if (!r) return r.error();
      return ok();
    });
    log::info(app::kAppTarget, "Note {} updated with transcription, status=Pending, has_summary={}", ids_.note_id,
              has_summary);

    hand_off(out.text, stored_text);
    announce_processed();

    return deliver(transcribed_capture_reply(recording_, transcribed, ids_.note_id));
  }

  void hand_off(const std::string& transcript, const std::string& stored_text) {
    auto memory = build_capture_memory_context(state_, owner_key(), snapshot_.config);
    const bool has_processor = static_cast<bool>(*state_.ai_processor()->read());
    std::optional<std::int64_t> agent_task_id;
    if (has_processor && !snapshot_.local_only) {
      json::Value input{{"note_id", ids_.note_id}, {"transcription", stored_text}};
      write_note("agent task", [&](db::Connection& c) -> Status {
        auto r = db::AgentTaskRepository(state_.clock())
                     .create(c, "note_processing", metadata_text(input), "extract-v1.9", 1, std::nullopt);
        if (!r) return r.error();
        agent_task_id = r->id;
        return ok();
      });
    }
    std::optional<std::string> token;
    if (!snapshot_.local_only) token = capture_enrichment_token(app_, owner_key());

    CaptureEnrichmentJob job{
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
        .scope = ProcessingScope::from_runtime(runtime_),
        .memory = std::move(memory),
        .config = snapshot_.config,
        .user_id = state_.user().id,
        .started_at = state_.steady_clock().now(),
        .agent_task_id = agent_task_id,
    };
    const auto route = choose_capture_enrichment_route(has_processor, snapshot_.local_only, token.has_value());
    hand_off_capture_enrichment(app_, route, std::move(job));
  }

  void announce_processed() {
    if (!state_.capture().capture_owner_is_current(snapshot_.owner)) return;
    std::optional<db::NoteWithData> note;
    {
      auto conn = state_.db()->acquire();
      if (!conn) return;
      auto read = db::NoteRepository(state_.clock()).get_with_data(**conn, owner_key(), ids_.note_id);
      if (!read || !*read) return;
      note = std::move(**read);
    }
    const std::int64_t ids[] = {ids_.note_id};
    auto tags = types::fetch_note_tags(*state_.db(), ids);
    std::vector<std::string> note_tags;
    if (tags) {
      if (auto found = tags->find(ids_.note_id); found != tags->end()) note_tags = std::move(found->second);
    }
    const auto response = types::note_with_data_to_response(std::move(*note), std::move(note_tags), 0, 1);
    fence_.emit_json("processing-complete", types::note_response_to_json(response));
  }

  const app::AppHandle& app_;
  const app::AppState& state_;
  CaptureSnapshot snapshot_;
  audio::RecordingResultDto recording_;
  PendingCaptureIds ids_;
  time::Date note_date_;
  TranscriptionRuntime runtime_;
  CaptureDeliveryFence fence_;
};

std::int64_t file_size_or_zero(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace

void acknowledge_stored_capture(const audio::RecordingResultDto& recording) {
  if (auto acknowledged = recording.acknowledge_persisted(); !acknowledged) {
    log::warn(app::kAppTarget, "{}", acknowledged.error().to_string());
  }
}

Expected<audio::RecordingResultDto, std::string> stop_audio_only(app::AudioService& service) {
  auto stopped = service.stop();
  if (!stopped) return stopped.error().to_string();
  log::info(app::kAppTarget, "Recording stopped: {}", log::untrusted(stopped->wav_path));
  return std::move(*stopped);
}

// A model's timestamps can run past the audio (a damaged or untrained model guesses them); the stored and
// shown segments stay inside the recording.
void keep_inside_recording(std::vector<stt::TranscriptionSegment>& segments, std::uint64_t duration_ms) {
  if (duration_ms == 0) return;
  for (auto& s : segments) {
    s.start_ms = std::min(s.start_ms, duration_ms);
    s.end_ms = std::min(s.end_ms, duration_ms);
  }
}

std::string transcription_provider_name(const StoppedRecordingTranscription& transcribed) {
  if (transcribed.from_live) return "Gladia-Live";
  return transcribed.transcription.from_cloud ? "Gladia" : "WhisperLocal";
}

CaptureResultResponse transcribed_capture_reply(const audio::RecordingResultDto& recording,
                                                const StoppedRecordingTranscription& transcribed,
                                                std::int64_t note_id) {
  const auto& out = transcribed.transcription;
  return CaptureResultResponse{
      .file_path = recording.wav_path,
      .duration_ms = recording.duration_ms,
      .transcription = types::TranscriptResponse{.text = out.text,
                                                 .language = out.language,
                                                 .confidence = out.confidence,
                                                 .duration_ms = recording.duration_ms,
                                                 .segments = transcribed.from_live
                                                                 ? std::vector<types::SegmentResponse>{}
                                                                 : segment_responses(out.segments),
                                                 .provider = transcription_provider_name(transcribed)},
      .note_id = note_id,
  };
}

std::string capture_result_to_json(const CaptureResultResponse& result) {
  std::string out;
  json::ObjectWriter object(out);
  object.field_str("filePath", result.file_path);
  object.field_u64("durationMs", result.duration_ms);
  types::json_write_transcript_response(object.key("transcription"), result.transcription);
  object.field_i64("noteId", result.note_id);
  object.close();
  return out;
}

std::optional<std::string> reject_empty_stopped_capture(const audio::RecordingResultDto& recording) {
  std::error_code size_error;
  const auto size = std::filesystem::file_size(recording.wav_path, size_error);
  const bool size_known = !size_error;
  const bool empty = recording.duration_ms < 1 || recording.samples_written == 0 || (size_known && size < 45);
  if (!empty) return std::nullopt;
  log::warn(app::kAppTarget,
            "Recording contained no audio samples; skipping persistence and cloud retries duration_ms={} "
            "sample_count={} file_size={}",
            recording.duration_ms, recording.samples_written,
            size_known ? std::to_string(size) : std::string("absent"));
  std::error_code removed;
  if (!std::filesystem::remove(recording.wav_path, removed) && removed &&
      removed != std::errc::no_such_file_or_directory) {
    log::warn(app::kAppTarget, "Failed to remove empty recording path={} error={}",
              log::untrusted(recording.wav_path), removed.message());
  }
  acknowledge_stored_capture(recording);
  return std::string(kNoSpeechDetected);
}

Expected<StoppedCaptureAudio, std::string> stop_capture_audio(const app::AppHandle& app, std::string_view tooltip,
                                                              void (*reset_state)(const app::AppHandle&)) {
  const app::AppState& state = *app.state;
  auto& capture = state.capture();
  const auto service = state.audio_input().service();
  if (!service) return std::string("Audio not available");
  auto claim = service->begin_recording_operation("stop");
  if (!claim) return claim.error().to_string();

  capture.advance_capture_generation();
  show_capture_transcribing(app, tooltip);

  auto stopped = stop_audio_only(*service);
  std::unique_ptr<app::LiveTranscriptionStop> live;
  if (const auto& direct = state.agent().live_transcription()) live = direct->take_active_after_grace();
  capture.clear_capture_owner_context();
  claim->reset();

  if (!stopped) {
    reset_state(app);
    return stopped.error();
  }
  report_audio_integrity(app, *stopped);
  if (auto rejected = reject_empty_stopped_capture(*stopped)) {
    reset_state(app);
    return *rejected;
  }
  return StoppedCaptureAudio{.recording = std::move(*stopped), .live = std::move(live)};
}

Expected<CaptureResultResponse, std::string> stop_and_transcribe_owned_with_note_signal(
    const app::AppHandle& app, std::optional<db::NoteType> note_type_override,
    std::optional<std::promise<std::int64_t>> note_signal) {
  const app::AppState& state = *app.state;
  const auto started = state.steady_clock().now();
  auto& capture = state.capture();
  CaptureSnapshot snapshot = take_snapshot(state, note_type_override);
  const std::string owner_key = snapshot.owner.owner_key;
  if (capture.capture_owner_is_current(snapshot.owner)) {
    const auto aliases = state.auth_store()->local_owner_aliases();
    if (auto claimed = ensure_local_owner_scope(*state.db(), owner_key, aliases); !claimed) {
      return claimed.error().to_string();
    }
  }
  if (snapshot.local_only && state.transcription_service() && !state.transcription_service()->has_local_model()) {
    return std::string("Offline-only mode requires a local Whisper model path.");
  }

  auto stopped_audio = stop_capture_audio(app, kTooltipTranscribing, reset_to_idle);
  if (!stopped_audio) return stopped_audio.error();
  const audio::RecordingResultDto* stopped = &stopped_audio->recording;
  std::unique_ptr<app::LiveTranscriptionStop> live = std::move(stopped_audio->live);

  std::optional<db::PendingCaptureRows> rows;
  std::unique_ptr<app::ActiveTranscriptionClaim> note_claim;
  {
    std::lock_guard persisting(*capture.transcription_queue_lock());
    json::Value metadata{{"pendingTranscription", true},
                         {"explicitCapture", snapshot.note_type == db::NoteType::Meeting}};
    db::PendingCaptureInput input{.owner_key = owner_key,
                                  .file_path = stopped->wav_path,
                                  .meeting_template = snapshot.meeting_template,
                                  .metadata = metadata_text(metadata),
                                  .duration_ms = static_cast<std::int64_t>(stopped->duration_ms),
                                  .file_size_bytes = file_size_or_zero(stopped->wav_path),
                                  .captured_at = stopped->captured_at,
                                  .note_type = snapshot.note_type};
    auto conn = state.db()->acquire();
    Result<db::PendingCaptureRows> stored =
        conn ? db::NoteRecordingRepository(state.clock()).create_pending_capture(**conn, input)
             : Result<db::PendingCaptureRows>(conn.error());
    if (!stored) {
      // The WAV and its recovery sidecar stay: the next start queues the capture again.
      reset_to_idle(app);
      return "Failed to save durable recording chain: " + stored.error().to_string();
    }
    acknowledge_stored_capture(*stopped);
    rows = std::move(*stored);
    auto claimed = capture.claim_note_transcription(rows->note.id);
    if (claimed) note_claim = std::make_unique<app::ActiveTranscriptionClaim>(std::move(*claimed));
    if (!note_claim) {
      reset_to_idle(app);
      return std::string("Pending note transcription ownership was already claimed");
    }
  }

  const std::int64_t note_id = rows->note.id;
  if (capture.capture_owner_is_current(snapshot.owner)) {
    (void)app.platform.events.emit("note-created", json::Value(note_id));
    if (note_signal) note_signal->set_value(note_id);
  } else {
    log::info(app::kAppTarget, "Capture persisted without cross-account UI delivery note_id={} owner_key={}", note_id,
              owner_key);
  }
  note_signal.reset();

  background_safe_set_processing(app, note_id);
  log::info(app::kAppTarget, "Recording saved to DB (id={}) with placeholder note (id={})", rows->recording.id, note_id);
  auto runtime = TranscriptionRuntime::snapshot_for_capture(state, snapshot.owner);

  const TranscriptionEnv env{.clock = state.steady_clock(),
                             .wall_clock = state.clock(),
                             .runtime = app.runtime,
                             .stop = app.runtime.stop_token()};
  const StoppedRecording recording{.wav_path = stopped->wav_path, .duration_ms = stopped->duration_ms};
  const bool local_only = snapshot.local_only;
  auto transcribed = try_transcribe_stopped_recording(env, runtime, recording, owner_key, std::move(live), local_only);

  CaptureOutcome outcome(app, std::move(snapshot), std::move(*stopped), std::move(*rows), std::move(runtime));
  return outcome.finish(std::move(transcribed), started);
}

}  // namespace orlix::commands
