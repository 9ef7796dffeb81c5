#include "notes/segment_response.h"

#include "orlix/json/writer.h"

namespace orlix::notes::types {

void json_write_segment_list(std::string& out, const std::vector<SegmentResponse>& segments) {
  out += '[';
  bool first = true;
  for (const auto& segment : segments) {
    if (!first) out += ',';
    first = false;
    json::ObjectWriter object(out);
    object.field_u64("startMs", segment.start_ms);
    object.field_u64("endMs", segment.end_ms);
    object.field_str("text", segment.text);
    object.field_opt_string("speaker", segment.speaker);
    object.field_f32("confidence", segment.confidence);
    object.close();
  }
  out += ']';
}

}  // namespace orlix::notes::types
