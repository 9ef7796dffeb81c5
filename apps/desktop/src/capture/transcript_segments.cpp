/*
 * Writes timed segments as one JSON array text and copies segments to a later place on a time
 * line. The two functions share no state and leave their input unchanged.
 */
#include "capture/transcript_segments.h"

#include <limits>

#include "orlix/json/writer.h"

namespace orlix::capture {

std::optional<std::string> serialize_segments_for_storage(const std::vector<stt::TranscriptionSegment>& segments) {
  if (segments.empty()) return std::nullopt;
  std::string out = "[";
  for (const auto& segment : segments) {
    // The bracket alone is one character, so a longer text means an object already stands before
    // this one.
    if (out.size() > 1) out += ',';
    json::ObjectWriter object(out);
    object.field_u64("start_ms", segment.start_ms);
    object.field_u64("end_ms", segment.end_ms);
    object.field_str("text", segment.text);
    object.field_opt_string("speaker", segment.speaker);
    object.field_f32("confidence", segment.confidence);
    if (segment.sentiment) object.field_str("sentiment", *segment.sentiment);
    object.close();
  }
  out += ']';
  return out;
}

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  // The test subtracts instead of adding, so it cannot wrap itself: with b = 10, an a above max -
  // 10 gives max, not a small wrapped time.
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

std::vector<stt::TranscriptionSegment> shift_segments(const std::vector<stt::TranscriptionSegment>& segments,
                                                      std::uint64_t offset_ms) {
  std::vector<stt::TranscriptionSegment> shifted = segments;
  for (auto& segment : shifted) {
    segment.start_ms = saturating_add(segment.start_ms, offset_ms);
    segment.end_ms = saturating_add(segment.end_ms, offset_ms);
  }
  return shifted;
}

}  // namespace orlix::capture
