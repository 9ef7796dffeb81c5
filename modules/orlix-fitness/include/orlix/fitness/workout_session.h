// The `workout_sessions` table: one workout, open while `ended_at` is absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"
#include "orlix/fitness/exercise.h"

namespace orlix::fitness::workout_session {

struct Model {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::optional<std::string> owner_key;
  std::optional<std::string> name;
  SportType sport_type = SportType::Mixed;
  std::optional<std::int64_t> note_id;  // the note the session was logged from
  // The day the workout is filed under when it was given explicitly; sessions stored before the column
  // existed have none and are dated from `started_at`.
  std::optional<time::Date> workout_date;
  std::optional<std::string> timezone_id;
  std::optional<std::int32_t> utc_offset_minutes;  // local time minus UTC at the start; positive east
  time::Timestamp started_at;
  std::optional<time::Timestamp> ended_at;
  std::optional<std::int64_t> duration_seconds;
  std::optional<std::string> notes;
  time::Timestamp created_at;

  // The calendar day the session counts for: `workout_date` when given; else the day of `started_at` shifted
  // by `utc_offset_minutes` (any value, no range check); else the day of `started_at` in the process's local
  // time zone. `timezone_id` is not consulted.
  time::Date effective_workout_date() const;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr db::Mapping kMapping{
    "workout_sessions",
    db::key("id", &Model::id),
    db::field("user_id", &Model::user_id),
    db::field("owner_key", &Model::owner_key),
    db::field("name", &Model::name),
    db::field("sport_type", &Model::sport_type),
    db::field("note_id", &Model::note_id),
    db::field("workout_date", &Model::workout_date),
    db::field("timezone_id", &Model::timezone_id),
    db::field("utc_offset_minutes", &Model::utc_offset_minutes),
    db::field("started_at", &Model::started_at),
    db::field("ended_at", &Model::ended_at),
    db::field("duration_seconds", &Model::duration_seconds),
    db::field("notes", &Model::notes),
    db::field("created_at", &Model::created_at),
};

}  // namespace orlix::fitness::workout_session
