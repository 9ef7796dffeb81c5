// The stored form of a transcription's timed segments (the word_timestamps column of the transcriptions
// table) and the moving of segments onto a longer time line. The stored text is read by every later version,
// so its shape is fixed: a compact JSON array of objects with the keys start_ms, end_ms, text, speaker (null
// when absent), confidence (shortest 32-bit digits; null when not finite) and, only when present, sentiment.
//   auto stored = serialize_segments_for_storage(segments);   // nothing for an empty list
//   auto placed = shift_segments(chunk_segments, chunk_offset_ms);
// Pure; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orlix/stt/transcription_segment.h"

namespace orlix::capture {

// The stored JSON text; nothing for an empty list (no segments are stored then).
std::optional<std::string> serialize_segments_for_storage(const std::vector<stt::TranscriptionSegment>& segments);

// Copies with start and end each moved by `offset_ms`, each saturating at the largest unsigned 64-bit value.
std::vector<stt::TranscriptionSegment> shift_segments(const std::vector<stt::TranscriptionSegment>& segments,
                                                      std::uint64_t offset_ms);

}  // namespace orlix::capture
