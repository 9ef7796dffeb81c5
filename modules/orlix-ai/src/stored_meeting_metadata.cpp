/*
 * Reads stored meeting metadata from parsed JSON, or returns the conversion error.
 */
#include "orlix/ai/stored_meeting_metadata.h"

#include "orlix/json/convert.h"

namespace orlix::ai {

Result<StoredMeetingMetadata> read_stored_meeting_metadata(const json::Value& value) {
  return json::from_value<StoredMeetingMetadata>(value);
}

}  // namespace orlix::ai
