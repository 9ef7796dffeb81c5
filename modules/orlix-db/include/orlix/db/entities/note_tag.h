// The `note_tags` table: one tag on one note. The pair is the key, so SQLite cannot assign it and an insert
// must set both columns; a second insert of the same pair fails.
#pragma once

#include <cstdint>

#include "orlix/db/mapping.h"

namespace orlix::db::note_tag {

struct Model {
  std::int64_t note_id = 0;
  std::int64_t tag_id = 0;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "note_tags",
    key("note_id", &Model::note_id),
    key("tag_id", &Model::tag_id),
};

}  // namespace orlix::db::note_tag
