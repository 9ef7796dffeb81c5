// A synced workout session with its sets in block order, each set carrying its exercise. Written compactly
// with its 13 keys in declared order and absent values as null. The sport stays a text here; a written
// document always has one, and the decoder accepts its absence. Reading takes the keys by name and skips
// unknown keys; it must be one JSON object.
//   Result<WorkoutDocument> w = json::from_text<WorkoutDocument>(plaintext);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "orlix/core/timestamp.h"
#include "orlix/json/record.h"
#include "orlix/sync/fitness_set_document.h"

namespace orlix::sync {

struct WorkoutDocument {
  std::string sync_id;
  std::optional<std::string> note_sync_id;
  std::optional<std::string> name;
  std::optional<std::string> sport_type;
  std::optional<time::Date> occurred_local_date;  // the stored workout date, not one derived from started_at
  std::optional<std::string> timezone_id;
  std::optional<std::int32_t> utc_offset_minutes;
  time::Timestamp started_at;
  std::optional<time::Timestamp> ended_at;
  std::optional<std::int64_t> duration_seconds;
  std::optional<std::string> notes;
  time::Timestamp created_at;
  std::vector<FitnessSetDocument> sets;
};

}  // namespace orlix::sync

namespace orlix::json {

template <>
struct Record<sync::WorkoutDocument> {
  using T = sync::WorkoutDocument;
  static constexpr std::string_view name = "WorkoutDocument";
  static constexpr bool object_only = true;
  static constexpr auto fields = std::tuple{
      required("syncId", &T::sync_id),
      optional("noteSyncId", &T::note_sync_id),
      optional("name", &T::name),
      optional("sportType", &T::sport_type),
      optional("occurredLocalDate", &T::occurred_local_date),
      optional("timezoneId", &T::timezone_id),
      optional("utcOffsetMinutes", &T::utc_offset_minutes),
      required("startedAt", &T::started_at),
      optional("endedAt", &T::ended_at),
      optional("durationSeconds", &T::duration_seconds),
      optional("notes", &T::notes),
      required("createdAt", &T::created_at),
      required("sets", &T::sets),
  };
};

}  // namespace orlix::json
