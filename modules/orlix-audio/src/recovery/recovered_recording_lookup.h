// The two reads of the database that recovery needs before storing a recording: is this WAV stored already,
// and is it linked to a note. Neither is owner-scoped: recovery must see another owner's row to refuse it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"
#include "orlix/db/entities/recording.h"

namespace orlix::audio {

// The newest `recordings` row whose file path is `file_path`, soft-deleted rows included.
Result<std::optional<db::recording::Model>> find_recording_by_file_path(db::Connection& conn,
                                                                        std::string_view file_path);

// Whether any `note_recordings` row links `recording_id`.
Result<bool> recording_has_note_link(db::Connection& conn, std::int64_t recording_id);

}  // namespace orlix::audio
