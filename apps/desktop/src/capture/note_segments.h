// A note's timed transcript as the window shows it: the segments its transcription stored, else its text laid
// out over the note's duration.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "notes/segment_response.h"
#include "capture/capture_failure.h"
#include "orlix/db/connection.h"

namespace orlix::capture {

// NotFound "Note not found" when the owner has no such note; Store with a database failure's own text. Blocks
// on the database.
CaptureResult<std::vector<notes::types::SegmentResponse>> note_segments(db::Connection& conn,
                                                                        std::string_view owner_key,
                                                                        std::int64_t note_id);

}  // namespace orlix::capture
