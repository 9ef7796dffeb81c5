// One timed stretch of a transcript, as every engine produces it and as the cloud transcription's reply and the
// stored segments write it (keys "start_ms", "end_ms", "text", "speaker", "confidence", "sentiment").
//   auto segments = stt::read_transcription_segments(reply["segments"]);   // nothing when any is unreadable
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orlix/json/value.h"

namespace orlix::stt {

struct TranscriptionSegment {
  std::uint64_t start_ms = 0;  // from the start of the audio
  std::uint64_t end_ms = 0;
  std::string text;
  std::optional<std::string> speaker;
  float confidence = 0.0f;
  std::optional<std::string> sentiment;
  friend bool operator==(const TranscriptionSegment&, const TranscriptionSegment&) = default;
};

// One segment from a JSON object with the keys above (others ignored; "speaker" and "sentiment" may be absent
// or null) or from an array of exactly those six values in that order. Nothing when a required key is missing,
// a value has another type, or a time is negative or fractional.
std::optional<TranscriptionSegment> read_transcription_segment(const json::Value& value);
// Every element of a JSON array, all or nothing: one unreadable element, or a value that is not an array,
// gives nothing.
std::optional<std::vector<TranscriptionSegment>> read_transcription_segments(const json::Value& value);

}  // namespace orlix::stt
