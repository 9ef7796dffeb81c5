#include "capture/capture_append.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "enrichment/append_enrichment.h"
#include "capture/audio_liveness.h"
#include "app/capture_status.h"
#include "notes/owner_scope.h"
#include "capture/transcript_segments.h"
#include "app/transcription_runtime.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/note_recordings.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/recordings.h"
#include "orlix/db/repository/transcriptions.h"
#include "capture/merged_note_segments.h"
#include "capture/stopped_capture.h"
#include "records/capture_text.h"

namespace orlix::capture {
namespace {

using AppendReply = CaptureResult<CaptureResultResponse>;

constexpr std::string_view kOfflineNeedsLocalModel = "Offline-only mode requires a local Whisper model path.";

CaptureResult<db::note::Model> read_target_note(const app::AppState& state, std::string_view owner_key,
                                                std::int64_t note_id) {
  auto conn = state.db()->acquire();
  if (!conn) return store_failure(conn.error());
  auto note = db::NoteRepository(state.clock()).get_by_id(**conn, owner_key, note_id);
  if (!note) return store_failure(note.error());
  if (!*note) return Failure(CaptureFailureKind::NotFound, "Note not found");
  return std::move(**note);
}

// A note made by a stop shares its own transcription row with its first recording's link. The rebuilt transcript
// goes into the note's row, so that link first gets a row of its own holding the clip's words; otherwise the next
// append would read the merged text back as the first clip's and repeat it. On a failure the link keeps the
// shared row.
void separate_clip_from_note_transcript(db::Connection& conn, const time::Clock& clock, std::string_view owner_key,
                                        const db::note::Model& note,
                                        const std::vector<db::NoteRecordingWithData>& links) {
  const db::TranscriptionRepository transcriptions(clock);
  for (const auto& link : links) {
    if (link.transcription_id != note.transcription_id) continue;
    auto shared = transcriptions.get_by_id(conn, owner_key, link.transcription_id);
    if (!shared || !*shared) continue;
    const auto& row = **shared;
    auto own = transcriptions.create(conn, owner_key, link.recording_id,
                                     db::TranscriptionResult{.text = row.text,
                                                             .language = row.language,
                                                             .provider = row.provider,
                                                             .word_timestamps = row.word_timestamps,
                                                             .confidence = row.confidence});
    Status moved = own ? Status(ok()) : Status(own.error());
    if (own) {
      if (auto set = db::NoteRecordingRepository(clock).set_transcription(conn, link.id, own->id); !set) {
        moved = set.error();
        (void)transcriptions.delete_by_id(conn, own->id);
      }
    }
    if (!moved) {
      log::warn(app::kAppTarget, "Failed to give recording {} of note {} its own transcript: {}", link.recording_id,
                note.id, moved.error().to_string());
    }
  }
}

// Oldest link first; links stored in the same instant keep the order they were made in.
void sort_in_link_order(std::vector<db::NoteRecordingWithData>& links) {
  std::stable_sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
    return a.created_at != b.created_at ? a.created_at < b.created_at : a.id < b.id;
  });
}

// The merged text on the note's own transcription row, with the clips' segments on the merged time line read
// once each clip has a row of its own (see above), so that the timed transcript covers every clip as the text
// does; without segments for every clip, none are stored and the text is laid out instead.
Status store_note_transcript(db::Connection& conn, const time::Clock& clock, std::string_view owner_key,
                             const db::note::Model& note, const std::string& merged) {
  const db::TranscriptionRepository transcriptions(clock);
  auto links = db::NoteRecordingRepository(clock).list_with_data(conn, note.id);
  auto row = transcriptions.get_by_id(conn, owner_key, note.transcription_id);
  if (!links || !row || !*row) {
    auto updated = transcriptions.update_text(conn, owner_key, note.transcription_id, merged);
    if (!updated) return updated.error();
    return ok();
  }
  sort_in_link_order(*links);
  const auto& own = **row;
  auto updated = transcriptions.update_result(conn, owner_key, note.transcription_id,
                                              db::TranscriptionResult{.text = merged,
                                                                      .language = own.language,
                                                                      .provider = own.provider,
                                                                      .word_timestamps =
                                                                          merged_note_segments(conn, owner_key, *links),
                                                                      .confidence = own.confidence});
  if (!updated) return updated.error();
  return ok();
}

// The note's transcript from the transcripts of all its recordings, oldest link first, a blank line between two;
// stored on the note's own transcription row. `merged` (the new capture's stored text) stays the answer when the
// links cannot be read.
std::string rebuild_note_transcript(db::Connection& conn, const time::Clock& clock, std::string_view owner_key,
                                    const db::note::Model& note, std::string merged) {
  auto links = db::NoteRecordingRepository(clock).list_with_data(conn, note.id);
  if (!links) {
    log::warn(app::kAppTarget, "Failed to read the recordings of note {}: {}", note.id, links.error().to_string());
    return merged;
  }
  sort_in_link_order(*links);
  if (!links->empty()) {
    merged.clear();
    for (std::size_t i = 0; i < links->size(); ++i) {
      if (i != 0) merged += "\n\n";
      merged += (*links)[i].transcription_text;
    }
  }
  separate_clip_from_note_transcript(conn, clock, owner_key, note, *links);
  if (auto updated = store_note_transcript(conn, clock, owner_key, note, merged); !updated) {
    log::warn(app::kAppTarget, "Failed to store the merged transcript of note {}: {}", note.id,
              updated.error().to_string());
  }
  log::info(app::kAppTarget, "Merged {} recording transcriptions into note {}", links->size(), note.id);
  return merged;
}

// The new capture stored as one more recording of the note and the note's transcript rebuilt; the merged text,
// or the reply's failure (Store, under "Failed to save recording: " or "Failed to save transcription: ").
struct StoredAppend {
  std::string merged_text;
};

CaptureResult<StoredAppend> store_appended_capture(const app::AppState& state, const db::note::Model& note,
                                                   std::string_view owner_key,
                                                   const audio::RecordingResultDto& recording,
                                                   const StoppedRecordingTranscription& transcribed, bool redact) {
  const auto& out = transcribed.transcription;
  const std::string stored_text = records::redact_if_needed(out.text, redact);
  // Segments carry the words themselves: redact mode stores none, as it stores no text.
  std::optional<std::string> segments_json;
  if (!transcribed.from_live && !redact) segments_json = serialize_segments_for_storage(out.segments);

  auto conn = state.db()->acquire();
  if (!conn) return Failure(CaptureFailureKind::Store, "Failed to save recording: ", conn.error());
  auto stored_recording = db::RecordingRepository(state.clock())
                              .create(**conn, recording.wav_path, owner_key,
                                      static_cast<std::int64_t>(recording.duration_ms),
                                      recording_file_size(recording.wav_path));
  if (!stored_recording) {
    return Failure(CaptureFailureKind::Store, "Failed to save recording: ", stored_recording.error());
  }
  auto stored_transcription = db::TranscriptionRepository(state.clock())
                                  .create(**conn, owner_key, stored_recording->id,
                                          db::TranscriptionResult{.text = stored_text,
                                                                  .language = out.language,
                                                                  .provider = transcription_provider_name(transcribed),
                                                                  .word_timestamps = segments_json,
                                                                  .confidence = out.confidence});
  if (!stored_transcription) {
    return Failure(CaptureFailureKind::Store, "Failed to save transcription: ", stored_transcription.error());
  }
  auto link = db::NoteRecordingRepository(state.clock())
                  .create(**conn, note.id, stored_recording->id, stored_transcription->id, state.clock().now());
  if (link) {
    acknowledge_stored_capture(recording);
  } else {
    // The sidecar stays: the next start turns the stored recording into a pending note of its own.
    log::warn(app::kAppTarget, "Failed to link appended recording {} to note {}: {}", stored_recording->id, note.id,
              link.error().to_string());
  }
  return StoredAppend{rebuild_note_transcript(**conn, state.clock(), owner_key, note, stored_text)};
}

}  // namespace

AppendReply append_capture_to_note(const app::AppHandle& app, std::int64_t note_id, std::stop_token stop) {
  const app::AppState& state = *app.state;
  auto& capture = state.capture();
  app.platform.indicators.set_tray_tooltip(app::kTooltipProcessing);

  const app::CaptureOwnerContext owner =
      capture.capture_owner_context().value_or(capture.current_capture_owner_context());
  if (capture.capture_owner_is_current(owner)) {
    notes::ensure_local_owner_scope_logging_failure(*state.db(), owner.owner_key,
                                                    state.auth_store()->local_owner_aliases(),
                                                    fmt::format("appending a capture to note {}", note_id));
  }
  const agent::AgentConfig config = state.agent().config_copy();
  const bool local_only = !config.privacy.allows_cloud_calls();
  if (local_only && state.transcription_service() && !state.transcription_service()->has_local_model()) {
    return Failure(CaptureFailureKind::Failed, std::string(kOfflineNeedsLocalModel));
  }
  auto note = read_target_note(state, owner.owner_key, note_id);
  if (!note) return note.error();

  // The capture is over from here on: the window leaves the recording screen, and each road below ends this
  // state (an idle reset, or the note's enrichment).
  auto stopped_audio = stop_capture_audio(app, app::kTooltipProcessing, app::background_safe_reset_to_idle);
  if (!stopped_audio) return stopped_audio.error();
  const audio::RecordingResultDto* stopped = &stopped_audio->recording;
  std::unique_ptr<contracts::LiveTranscriptionStop> live = std::move(stopped_audio->live);

  auto runtime = app::TranscriptionRuntime::snapshot_for_capture(state, owner);
  const TranscriptionEnv env{.clock = state.steady_clock(),
                             .wall_clock = state.clock(),
                             .runtime = app.runtime,
                             .stop = transcription_stop(std::move(stop), app.runtime)};
  const StoppedRecording recording{.wav_path = stopped->wav_path, .duration_ms = stopped->duration_ms};
  auto transcribed =
      try_transcribe_stopped_recording(env, runtime, recording, owner.owner_key, std::move(live), local_only);
  if (!transcribed) {
    app::background_safe_reset_to_idle(app);
    return failure_as(CaptureFailureKind::Failed, transcribed.error());
  }
  if (runtime.privacy_changed()) {
    app::background_safe_reset_to_idle(app);
    return Failure(CaptureFailureKind::Failed, std::string(app::kPrivacyChangedWhileProcessing));
  }
  keep_inside_recording(transcribed->transcription.segments, stopped->duration_ms);

  auto stored =
      store_appended_capture(state, *note, owner.owner_key, *stopped, *transcribed, config.privacy.redact_mode);
  if (!stored) {
    app::background_safe_reset_to_idle(app);
    return stored.error();
  }

  enrichment::hand_off_append_enrichment(app, enrichment::AppendEnrichmentJob{.note_id = note->id,
                                                      .owner = owner,
                                                      .merged_text = std::move(stored->merged_text),
                                                      .note_type = note->note_type,
                                                      .meeting_template = note->meeting_template,
                                                      .note_metadata = note->metadata,
                                                      .content_revision = note->content_revision,
                                                      .note_created_at = note->created_at,
                                                      .config = config,
                                                      .scope = enrichment::ProcessingScope::from_runtime(runtime)});
  return deliver_to_capture_owner(state, owner, transcribed_capture_reply(*stopped, *transcribed, note->id));
}

}  // namespace orlix::capture
