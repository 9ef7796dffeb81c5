/*
 * Reads transcription segments from JSON values in two forms, an object with named members or an
 * array of six positions. Both forms are reduced to pointers to the six values, so from_fields
 * applies one set of checks. A fault gives nullopt for the whole segment, and one bad segment does
 * the same for a whole list.
 */
#include "orlix/stt/transcription_segment.h"

#include <nlohmann/json.hpp>

namespace orlix::stt {
namespace {

// A signed value counts only if it is not negative, and the sign is checked before the conversion,
// which would wrap -1 to a huge number. 1500 is accepted; 1500.0 is a float and is not.
std::optional<std::uint64_t> read_ms(const json::Value& v) {
  if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0)) return std::nullopt;
  return v.get<std::uint64_t>();
}

// Absent (nullptr) and null give an empty optional; a string gives its text; anything else fails.
bool read_optional_text(const json::Value* v, std::optional<std::string>& out) {
  if (v == nullptr || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

std::optional<TranscriptionSegment> from_fields(const json::Value* start, const json::Value* end,
                                                const json::Value* text, const json::Value* speaker,
                                                const json::Value* confidence, const json::Value* sentiment) {
  // Only speaker and sentiment may be absent; a null pointer stands for a missing member.
  if (start == nullptr || end == nullptr || text == nullptr || confidence == nullptr) return std::nullopt;
  TranscriptionSegment segment;
  const auto start_ms = read_ms(*start);
  const auto end_ms = read_ms(*end);
  if (!start_ms || !end_ms || !text->is_string() || !confidence->is_number()) return std::nullopt;
  segment.start_ms = *start_ms;
  segment.end_ms = *end_ms;
  segment.text = text->get<std::string>();
  segment.confidence = static_cast<float>(confidence->get<double>());
  if (!read_optional_text(speaker, segment.speaker) || !read_optional_text(sentiment, segment.sentiment)) {
    return std::nullopt;
  }
  return segment;
}

}  // namespace

std::optional<TranscriptionSegment> read_transcription_segment(const json::Value& value) {
  if (value.is_array()) {
    // Positions have no names, so speaker and sentiment must be there as null when unset.
    if (value.size() != 6) return std::nullopt;
    return from_fields(&value[0], &value[1], &value[2], &value[3], &value[4], &value[5]);
  }
  if (!value.is_object()) return std::nullopt;
  auto member = [&value](const char* key) -> const json::Value* {
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
  };
  return from_fields(member("start_ms"), member("end_ms"), member("text"), member("speaker"), member("confidence"),
                     member("sentiment"));
}

std::optional<std::vector<TranscriptionSegment>> read_transcription_segments(const json::Value& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<TranscriptionSegment> out;
  out.reserve(value.size());
  for (const auto& element : value) {
    auto segment = read_transcription_segment(element);
    if (!segment) return std::nullopt;
    out.push_back(std::move(*segment));
  }
  return out;
}

}  // namespace orlix::stt
