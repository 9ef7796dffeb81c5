#include "capture/pending_transcriptions.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "records/capture_text.h"
#include "notes/owner_scope.h"
#include "records/collection_helpers.h"
#include "enrichment/retried_note_enrichment.h"
#include "capture/stopped_recording_transcription.h"
#include "capture/transcript_segments.h"
#include "orlix/core/folder_containment.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/transcriptions.h"
#include "orlix/json/convert.h"
#include "orlix/json/value.h"
#include "orlix/json/writer.h"
#include "platform/event_sink.h"

#include <nlohmann/json.hpp>

namespace orlix::capture {
namespace {

// The note's metadata as a JSON object; nothing when it is absent, unreadable or of another shape.
std::optional<json::Value> metadata_object(const db::note::Model& note) {
  if (!note.metadata) return std::nullopt;
  auto parsed = json::parse_value(*note.metadata);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(*parsed);
}

// A stored "transcriptionError" that says the audio held no speech.
bool marked_no_speech(const std::optional<json::Value>& metadata) {
  if (!metadata) return false;
  const auto error = metadata->find("transcriptionError");
  return error != metadata->end() && error->is_string() && is_terminal_no_speech_error(error->get<std::string>());
}

// The mark of audio too long for the local engine, kept for the user to transcribe by hand. A meeting note
// cannot become failed, so the mark alone keeps it from being transcribed again by every pass.
bool marked_overlong(const std::optional<json::Value>& metadata) {
  if (!metadata) return false;
  const auto pending = metadata->find("pendingTranscription");
  const auto saved = metadata->find("audioSavedLocally");
  return pending != metadata->end() && pending->is_boolean() && !pending->get<bool>() && saved != metadata->end() &&
         saved->is_boolean() && saved->get<bool>();
}

enum class AudioState { Usable, NoSpeech, AwaitingDownload, Lost, Unreadable };

class PendingQueuePass {
 public:
  PendingQueuePass(const app::AppHandle& app, enrichment::RetryPass pass, std::stop_token stop)
      : app_(app),
        state_(*app.state),
        pass_(std::move(pass)),
        stop_(transcription_stop(std::move(stop), app.runtime)) {}

  // Every claimed note in order, until the retry cap; the claims stay with the caller.
  template <class Claimed>
  void run(const Claimed& claimed) {
    for (const auto& [note, claim] : claimed) {
      if (!visit(note)) break;
    }
    if (counters_.succeeded > 0) {
      log::info(app::kAppTarget, "Offline queue: {}/{} notes retried successfully", counters_.succeeded,
                claimed.size());
    }
  }

  std::uint32_t resolved() const { return counters_.resolved; }

 private:
  const std::string& owner_key() const { return pass_.owner_key; }

  // False once the retry cap or a stopped run ends the pass.
  bool visit(const db::note::Model& note) {
    const auto metadata = metadata_object(note);
    if (marked_overlong(metadata)) {
      log::info(app::kAppTarget, "Skipping pending note {} kept for manual transcription (too long for local Whisper)",
                note.id);
      return true;
    }
    const bool terminal = marked_no_speech(metadata);

    std::vector<db::NoteRecordingWithData> recordings;
    if (auto conn = state_.db()->acquire()) {
      auto listed = db::NoteRecordingRepository(state_.clock()).list_with_data(**conn, note.id);
      if (listed) recordings = std::move(*listed);
    }
    if (recordings.empty()) {
      log::warn(app::kAppTarget, "No recording found for pending note {}", note.id);
      return true;
    }
    const db::NoteRecordingWithData& recording = recordings.front();
    switch (inspect_audio(note.id, recording, terminal)) {
      case AudioState::Usable: break;
      case AudioState::NoSpeech:
      case AudioState::Lost: discard(note.id, recording); return true;
      case AudioState::AwaitingDownload:
      case AudioState::Unreadable: return true;
    }

    if (retries_started_ >= kMaxAudioRetriesPerPass) {
      log::info(app::kAppTarget, "Offline queue pass capped at {} audio retries; remaining notes stay queued",
                kMaxAudioRetriesPerPass);
      return false;
    }
    ++retries_started_;
    return transcribe(note, recording);
  }

  AudioState inspect_audio(std::int64_t note_id, const db::NoteRecordingWithData& recording, bool terminal) {
    const std::filesystem::path path(recording.file_path);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
      if (recording.remote_asset_available) {
        log::info(app::kAppTarget,
                  "Pending audio is not cached locally yet; waiting for encrypted asset download note_id={} "
                  "sync_asset_state={}",
                  note_id, log::untrusted(recording.sync_asset_state));
        return AudioState::AwaitingDownload;
      }
      log::warn(app::kAppTarget, "Removing unrecoverable pending note whose local-only audio is missing note_id={} path={}",
                note_id, log::untrusted(recording.file_path));
      return AudioState::Lost;
    }
    std::uintmax_t size = 0;
    if (!ec) size = std::filesystem::file_size(path, ec);
    if (ec) {
      log::warn(app::kAppTarget, "Could not inspect pending audio; leaving it queued note_id={} path={} error={}",
                note_id, log::untrusted(recording.file_path), ec.message());
      return AudioState::Unreadable;
    }
    if (size < kMinSpeechFileBytes || terminal) {
      log::info(app::kAppTarget,
                "Removing terminal no-speech note from the offline retry queue note_id={} duration_ms={} file_size={}",
                note_id, recording.duration_ms, size);
      return AudioState::NoSpeech;
    }
    // Rows arrive through sync as well: audio outside the recordings folder is never read nor sent. Settling a
    // row above reads no audio, and the removal refuses to delete a file outside the folder.
    if (!files::inside_folder(path, state_.recordings_dir())) {
      log::warn(app::kAppTarget, "Pending audio lies outside the recordings folder; leaving it queued note_id={}",
                note_id);
      return AudioState::Unreadable;
    }
    return AudioState::Usable;
  }

  // False when the run was stopped: the pass ends there, this note and the rest staying queued.
  bool transcribe(const db::note::Model& note, const db::NoteRecordingWithData& recording) {
    const TranscriptionEnv env{.clock = state_.steady_clock(),
                               .wall_clock = state_.clock(),
                               .runtime = app_.runtime,
                               .stop = stop_};
    const std::uint64_t duration_ms = recording.duration_ms > 0 ? static_cast<std::uint64_t>(recording.duration_ms) : 0;
    auto transcribed = transcribe_batch_with_runtime(
        env, pass_.runtime, {.wav_path = recording.file_path, .duration_ms = duration_ms}, owner_key(),
        pass_.local_only);
    if (!transcribed) {
      if (transcribed.error().kind() == TranscriptionFailureReason::Stopped) {
        log::info(app::kAppTarget, "Retry transcription stopped for note {}; the pass ends and the note stays queued",
                  note.id);
        return false;
      }
      retry_failed(note, recording, transcribed.error());
      return true;
    }
    const std::string transcript(text::trim_white_space(transcribed->text));
    if (transcript.empty()) {
      log::info(app::kAppTarget, "Retry for note {} returned no speech; removing it from the queue", note.id);
      discard(note.id, recording);
      return true;
    }
    if (store_transcript(note, recording, *transcribed, transcript)) {
      enrichment::enrich_retried_note(app_, pass_, note, transcript, counters_);
    }
    return true;
  }

  // The transcript stored under the configuration's read side, after the privacy check made under it: a
  // privacy change, which takes the write side, cannot come between the two. False when nothing was stored.
  bool store_transcript(const db::note::Model& note, const db::NoteRecordingWithData& recording,
                        const stt::TranscriptionOutput& out, const std::string& transcript) {
    const auto config = state_.agent().config().read();
    if (pass_.runtime.privacy_changed()) {
      log::info(app::kAppTarget, "Retry transcription result discarded after a privacy-policy change note_id={}",
                note.id);
      return false;
    }
    // Segments carry the words themselves: redact mode stores none, as it stores no text.
    const bool redact = config->privacy.redact_mode;
    std::optional<std::string> segments;
    if (!redact) segments = serialize_segments_for_storage(out.segments);
    Status stored = ok();
    if (auto conn = state_.db()->acquire()) {
      auto updated = db::TranscriptionRepository(state_.clock())
                         .update_result(**conn, owner_key(), recording.transcription_id,
                                        db::TranscriptionResult{.text = records::redact_if_needed(transcript, redact),
                                                                .language = out.language,
                                                                .provider = out.from_cloud ? "Gladia" : "WhisperLocal",
                                                                .word_timestamps = segments,
                                                                .confidence = out.confidence});
      if (!updated) stored = updated.error();
    } else {
      stored = conn.error();
    }
    if (!stored) {
      log::warn(app::kAppTarget, "Failed to update transcription record for note {}: {}", note.id,
                stored.error().to_string());
      return false;
    }
    return true;
  }

  // A failed retry: audio too long for the local engine is marked and kept (local-only passes), audio without
  // speech is removed, and anything else stays queued for the next pass.
  void retry_failed(const db::note::Model& note, const db::NoteRecordingWithData& recording,
                    const TranscriptionFailure& failure) {
    switch (failure.kind()) {
      case TranscriptionFailureReason::LocalDurationLimit:
        if (pass_.local_only) return keep_overlong(note, recording, failure.text());
        break;
      case TranscriptionFailureReason::NoSpeech:
        log::info(app::kAppTarget, "Removing terminal no-speech note {} from the offline retry queue", note.id);
        return discard(note.id, recording);
      case TranscriptionFailureReason::PrivacyChanged:
      case TranscriptionFailureReason::AccountChanged:
      case TranscriptionFailureReason::Stopped:
      case TranscriptionFailureReason::Failed:
        break;
    }
    log::warn(app::kAppTarget, "Retry transcription failed for note {}: {}", note.id, log::untrusted(failure.text()));
  }

  // Audio too long for the local engine in a local-only pass: kept, out of automatic retries.
  void keep_overlong(const db::note::Model& note, const db::NoteRecordingWithData& recording, const std::string& error) {
    log::info(app::kAppTarget,
              "Offline retry exceeds the bounded local Whisper window; keeping audio without further automatic "
              "retries note_id={} duration_ms={}",
              note.id, recording.duration_ms);
    auto conn = state_.db()->acquire();
    if (!conn) {
      log::error(app::kAppTarget, "Failed to remove overlong offline note from automatic retry queue note_id={} error={}",
                 note.id, conn.error().to_string());
      return;
    }
    const db::NoteRepository notes(state_.clock());
    if (text::trim_white_space(note.title) == db::NoteRecordingRepository::kPendingTitle) {
      (void)notes.update_title_summary(**conn, owner_key(), note.id, "Long recording", std::nullopt);
    }
    const json::Value metadata{{"pendingTranscription", false}, {"audioSavedLocally", true}, {"transcriptionError", error}};
    (void)notes.replace_metadata(**conn, owner_key(), note.id, json::json_value_to_string(metadata));
    auto failed = notes.update_processing_status(**conn, owner_key(), note.id, db::ProcessingStatus::Failed, error);
    if (!failed) {
      log::error(app::kAppTarget, "Failed to remove overlong offline note from automatic retry queue note_id={} error={}",
                 note.id, failed.error().to_string());
      return;
    }
    announce_resolved(note.id);
  }

  void discard(std::int64_t note_id, const db::NoteRecordingWithData& recording) {
    discard_terminal_silence_chain(*state_.db(), state_.clock(), owner_key(), recording.file_path,
                                   state_.recordings_dir(), {note_id, recording.recording_id, recording.transcription_id});
    announce_resolved(note_id);
  }

  void announce_resolved(std::int64_t note_id) {
    (void)app_.platform.events.emit("note-ai-complete", json::Value(note_id));
    ++counters_.resolved;
  }

  const app::AppHandle& app_;
  const app::AppState& state_;
  const enrichment::RetryPass pass_;
  const std::stop_token stop_;
  std::size_t retries_started_ = 0;
  enrichment::RetryPassCounters counters_;
};

}  // namespace

CaptureResult<std::uint32_t> retry_pending_transcriptions_pass(const app::AppHandle& app, std::stop_token stop) {
  const app::AppState& state = *app.state;
  auto& capture = state.capture();
  const auto& store = *state.auth_store();
  const std::string owner_key = store.local_owner_key();
  if (auto adopted = notes::ensure_local_owner_scope(*state.db(), owner_key, store.local_owner_aliases()); !adopted) {
    return store_failure(adopted.error());
  }

  enrichment::RetryPass pass = enrichment::current_retry_pass(state, owner_key);

  // Selected and claimed while no stop is storing a new pending capture.
  auto claimed = [&]() -> CaptureResult<std::vector<std::pair<db::note::Model, app::ActiveTranscriptionClaim>>> {
    std::lock_guard persisting(*capture.transcription_queue_lock());
    auto conn = state.db()->acquire();
    auto rows = conn ? db::NoteRecordingRepository(state.clock()).list_pending_transcription_notes(**conn, owner_key)
                     : Result<std::vector<db::note::Model>>(conn.error());
    if (!rows) return Failure(CaptureFailureKind::Store, "Failed to query pending notes: ", rows.error());
    return records::claim_pending_transcriptions(std::move(*rows),
                                        [&](std::int64_t note_id) { return capture.claim_note_transcription(note_id); });
  }();
  if (!claimed) return claimed.error();
  if (!claimed->empty()) log::info(app::kAppTarget, "Retrying transcription for {} pending notes", claimed->size());

  PendingQueuePass queue(app, std::move(pass), std::move(stop));
  queue.run(*claimed);
  return queue.resolved();  // the claims, visited or not, are released with `claimed`
}

}  // namespace orlix::capture
