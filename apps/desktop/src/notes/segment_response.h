// SegmentResponse, one transcript segment as the window shows it, and its JSON form: an object with the keys
// "startMs", "endMs", "text", "speaker" (string or null) and "confidence" (null when not finite), in that order.
//   std::string out; json_write_segment_list(out, segments);   // [{"startMs":0,"endMs":1200,...}]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlix::notes::types {

struct SegmentResponse {
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::string text;
  std::optional<std::string> speaker;
  float confidence = 0;
  friend bool operator==(const SegmentResponse&, const SegmentResponse&) = default;
};

// Appends the segments to `out` as a JSON array in list order.
void json_write_segment_list(std::string& out, const std::vector<SegmentResponse>& segments);

}  // namespace orlix::notes::types
