/*
 * Joins the stored segments of several clips into one list whose times run from the start of the
 * first clip. A running offset, the sum of the durations so far, moves each clip's segments into
 * place, so the order of the links decides the result.
 */
#include "capture/merged_note_segments.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "capture/stopped_capture.h"
#include "capture/transcript_segments.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/transcriptions.h"
#include "orlix/json/convert.h"
#include "orlix/stt/transcription_segment.h"

namespace orlix::capture {
namespace {

// The clip's stored segments; nothing when its row or its segments cannot be read or it stored none.
std::optional<std::vector<stt::TranscriptionSegment>> clip_segments(db::Connection& conn, std::string_view owner_key,
                                                                    std::int64_t transcription_id) {
  auto row = db::TranscriptionRepository().get_by_id(conn, owner_key, transcription_id);
  if (!row || !*row || !(*row)->word_timestamps) return std::nullopt;
  auto parsed = json::parse_value(*(*row)->word_timestamps);
  if (!parsed) return std::nullopt;
  return stt::read_transcription_segments(*parsed);
}

}  // namespace

std::optional<std::string> merged_note_segments(db::Connection& conn, std::string_view owner_key,
                                                const std::vector<db::NoteRecordingWithData>& links) {
  std::vector<stt::TranscriptionSegment> merged;
  std::uint64_t offset_ms = 0;
  for (const auto& link : links) {
    // A negative stored duration counts as zero, as the cast would otherwise make it a huge
    // offset.
    const auto duration_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(0, link.duration_ms));
    auto segments = clip_segments(conn, owner_key, link.transcription_id);
    if (segments && !segments->empty()) {
      keep_inside_recording(*segments, duration_ms);
      auto shifted = shift_segments(*segments, offset_ms);
      merged.insert(merged.end(), shifted.begin(), shifted.end());
    } else if (!text::is_blank(link.transcription_text)) {
      return std::nullopt;
    }
    // Clips without words advance the offset too: after clips of 5,000 and 3,000 ms the third
    // starts at 8,000. The sum stops at the maximum rather than wrapping.
    offset_ms = duration_ms > UINT64_MAX - offset_ms ? UINT64_MAX : offset_ms + duration_ms;
  }
  return serialize_segments_for_storage(merged);
}

}  // namespace orlix::capture
