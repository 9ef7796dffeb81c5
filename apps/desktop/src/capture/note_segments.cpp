#include "capture/note_segments.h"

#include <string>

#include "capture/segment_readers.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/notes.h"
#include "orlix/db/repository/transcriptions.h"

namespace orlix::capture {
namespace {

constexpr std::string_view kNotesTarget = "orlix_desktop_lib::commands";

}  // namespace

CaptureResult<std::vector<notes::types::SegmentResponse>> note_segments(db::Connection& conn,
                                                                        std::string_view owner_key,
                                                                        std::int64_t note_id) {
  const db::NoteRepository notes;
  auto note = notes.get_by_id(conn, owner_key, note_id);
  if (!note) return store_failure(note.error());
  if (!*note) return Failure(CaptureFailureKind::NotFound, "Note not found");
  auto data = notes.get_with_data(conn, owner_key, note_id);
  if (!data) return store_failure(data.error());
  auto transcription = db::TranscriptionRepository().get_by_id(conn, owner_key, (*note)->transcription_id);
  if (!transcription) return store_failure(transcription.error());

  std::string fallback_text;
  std::uint64_t duration_ms = 0;
  if (*data) {
    fallback_text = (*data)->transcription_text;
    if ((*data)->duration_ms < 0) {
      log::warn(kNotesTarget, "Note {} has negative duration: {}, using 0", note_id, (*data)->duration_ms);
    } else {
      duration_ms = static_cast<std::uint64_t>((*data)->duration_ms);
    }
  } else if (*transcription) {
    fallback_text = (*transcription)->text;
  }

  if (*transcription && (*transcription)->word_timestamps) {
    auto stored = types::parse_word_timestamp_segments(*(*transcription)->word_timestamps);
    if (stored && !stored->empty()) return std::move(*stored);
  }
  return types::fallback_segments_from_text(fallback_text, duration_ms);
}

}  // namespace orlix::capture
