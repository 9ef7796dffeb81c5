// The legacy `workouts` table: exercise entries attached to a note, from before the fitness tables. Only
// the note's joins follow it; no code reads or writes it as a whole record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::workout {

struct Model {
  std::int64_t id = 0;
  std::optional<std::int64_t> note_id;  // cleared when the note is deleted
  std::string exercise;
  std::int32_t sets = 0;
  std::int32_t reps = 0;
  std::optional<float> weight_kg;
  std::optional<std::int32_t> duration_sec;
  time::Timestamp created_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "workouts",
    key("id", &Model::id),
    field("note_id", &Model::note_id),
    field("exercise", &Model::exercise),
    field("sets", &Model::sets),
    field("reps", &Model::reps),
    field("weight_kg", &Model::weight_kg),
    field("duration_sec", &Model::duration_sec),
    field("created_at", &Model::created_at),
};

}  // namespace orlix::db::workout
