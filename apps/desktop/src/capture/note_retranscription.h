// Runs speech-to-text again over all of a note's clips, replaces its main transcription and hands the note to
// reprocessing, whose reply is the result. One job over a merged WAV of the clips is preferred; the clips are
// transcribed one by one when the merge is impossible (one clip, a missing file, another sample rate or a
// sample format other than 16-bit PCM) or the merged job fails. The existing transcript is never replaced by
// nothing: a clip that cannot be transcribed keeps its old text, and when no clip could be, nothing is written.
//   auto note = retranscribe_note(app, note_id, stop);   // "note-ai-progress" events along the way
// Blocks (file I/O, uploads, model runs, the database): run it on the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "app/app_handle.h"
#include "capture/capture_failure.h"
#include "capture/cloud_audio_chunks.h"
#include "notes/note_response.h"
#include "orlix/core/expected.h"
#include "orlix/db/repository/note_recordings.h"

namespace orlix::capture {

// The clips of a note as one private temporary WAV, deleted when this goes.
struct MergedNoteRecording {
  TemporaryAudioPath file;
  std::uint64_t duration_ms = 0;  // the clips' stored durations, negative ones as 0, saturating
};

// Nothing for fewer than two clips. Otherwise "orlix_note_{id}_retranscribe_{uuid}.wav" in the system temporary
// folder, created exclusively with mode 0600, holding the clips' 16-bit samples in the given order with no gap.
// Fails as NotFound with "Audio file not found: {}", and as Failed with "Failed to open WAV {}: {}", "Unsupported
// WAV format for merged retranscribe (expected 16-bit PCM): {}", "Cannot merge recordings with different WAV
// specs: {}", ...; a failure leaves no file behind.
CaptureResult<std::optional<MergedNoteRecording>> build_merged_note_recording_wav(
    std::int64_t note_id, std::span<const db::NoteRecordingWithData> clips);

// Fails as NotFound ("Note not found", "Main transcription not found", "No recordings linked to this note"),
// Store (a database error, "Failed to load recordings: {}"), or Failed (the two texts that keep the existing
// transcript, "Account changed while retranscription was processing. The existing note was kept.", or
// reprocessing's own texts). In redact mode the stored texts are "[REDACTED]", with no segments and no "rawText".
CaptureResult<notes::types::NoteResponse> retranscribe_note(const app::AppHandle& app, std::int64_t note_id,
                                                            std::stop_token stop = {});

}  // namespace orlix::capture
