#include "dictation/pending_dictation_recording.h"

#include <cstdint>
#include <string>

#include "capture/stopped_capture.h"
#include "dictation/dictation_log.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/note_recordings.h"

namespace orlix::dictation {

void save_pending_dictation_recording(const app::AppState& state, std::string_view owner_key,
                                      const audio::RecordingResultDto& recording,
                                      const app::CaptureDeliveryFence& fence) {
  const db::PendingCaptureInput input{.owner_key = std::string(owner_key),
                                      .file_path = recording.wav_path,
                                      .metadata = std::string(kPendingDictationMetadata),
                                      .duration_ms = static_cast<std::int64_t>(recording.duration_ms),
                                      .file_size_bytes = capture::recording_file_size(recording.wav_path),
                                      .captured_at = recording.captured_at};
  auto conn = state.db()->acquire();
  Result<db::PendingCaptureRows> stored =
      conn ? db::NoteRecordingRepository(state.clock()).create_pending_capture(**conn, input)
           : Result<db::PendingCaptureRows>(conn.error());
  if (!stored) {
    log::warn(kDictationTarget, "Failed to save complete dictation chain for offline queue");
    return;
  }
  const std::int64_t note_id = stored->note.id;
  capture::acknowledge_stored_capture(recording);
  fence.emit_body("transcription-pending", note_id);
  log::info(kDictationTarget, "Dictation recording saved to offline queue (note_id={})", note_id);
}

}  // namespace orlix::dictation
