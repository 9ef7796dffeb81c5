// The `note_recordings` table: links one recording and its transcription to a note, so that a note made
// from several captures lists them all. The table has no default for `created_at`: writers always set it.
#pragma once

#include <cstdint>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::note_recording {

struct Model {
  std::int64_t id = 0;
  std::int64_t note_id = 0;
  std::int64_t recording_id = 0;
  std::int64_t transcription_id = 0;
  time::Timestamp created_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "note_recordings",
    key("id", &Model::id),
    field("note_id", &Model::note_id),
    field("recording_id", &Model::recording_id),
    field("transcription_id", &Model::transcription_id),
    field("created_at", &Model::created_at),
};

}  // namespace orlix::db::note_recording
