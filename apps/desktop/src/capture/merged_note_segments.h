// The timed transcript of a note made of several clips, on one time line: each clip's stored segments, cut at
// the clip's end, moved by the clips before it, in link order.
//   auto stored = merged_note_segments(conn, owner_key, links);   // the word_timestamps text, or nothing
// Blocks on the database.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/db/connection.h"
#include "orlix/db/repository/note_recordings.h"

namespace orlix::capture {

// The stored form of the merged segments of `links` (sorted by the caller). Nothing when some clip with words
// has no readable segments (a live transcript, redact mode), so that the note's segments never leave out words
// its text holds, and nothing when no clip has any.
std::optional<std::string> merged_note_segments(db::Connection& conn, std::string_view owner_key,
                                                const std::vector<db::NoteRecordingWithData>& links);

}  // namespace orlix::capture
