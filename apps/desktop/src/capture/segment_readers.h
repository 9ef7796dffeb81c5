// Display segments from what a transcription stored: the stored segment array, a provider's reply shape
// ({"utterances": [...]}, {"segments": [...]}, {"words": [...]}), or, when no timing exists, the plain text laid
// out by sentence length.
//   auto segments = types::parse_word_timestamp_segments(stored_json);
//   if (!segments) segments = types::fallback_segments_from_text(text, duration_ms);
// Times are read under their aliases by first_number_field, except that a non-negative integer under the
// stored form's own keys "start_ms" and "end_ms" is taken as milliseconds as it stands: a stored 800 is 800 ms,
// never 800 seconds. Pure; never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "notes/segment_response.h"
#include "orlix/json/value.h"

namespace orlix::capture::types {

// The segments of a stored or provider-shaped JSON text; nothing when the text is not JSON or yields none.
std::optional<std::vector<notes::types::SegmentResponse>> parse_word_timestamp_segments(std::string_view text);

// The segments of a JSON array of segment objects, sorted by start (stable). Elements without a non-blank text
// are skipped; an end that is absent or not after the start becomes start + 400 ms. Not an array: empty.
std::vector<notes::types::SegmentResponse> parse_segment_array(const json::Value& array);

// Segments made from plain text: one per sentence (ended by ".", "!", "?" or a line feed), each lasting its
// share of max(duration_ms, 1200 × sentences) by UTF-8 length, at least 800 ms, laid end to end from 0.
std::vector<notes::types::SegmentResponse> fallback_segments_from_text(std::string_view text, std::uint64_t duration_ms);

}  // namespace orlix::capture::types
