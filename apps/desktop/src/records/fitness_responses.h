// The workout session, exercise and personal record as the UI receives them, made from their rows. Keys are
// snake_case in the order declared; absent values are null; instants are RFC 3339 in UTC with "+00:00" (a
// fraction only when not zero: 3, 6 or 9 digits) and days "YYYY-MM-DD".
//   json::to_text(session_response(std::move(row)))
//   -> {"id":4,"name":"Legs","sport_type":"strength",...,"is_active":false}
// Conversions cannot fail and leave the stored rows as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/command_replies.h"
#include "orlix/fitness/exercise.h"
#include "orlix/fitness/personal_record.h"
#include "orlix/fitness/workout_session.h"
#include "orlix/json/record.h"

namespace orlix::records {

struct SessionResponse {
  std::int64_t id = 0;
  std::optional<std::string> name;
  std::string sport_type;  // the stored key
  std::optional<std::int64_t> note_id;
  std::optional<std::string> workout_date;
  std::string started_at;
  std::optional<std::string> ended_at;
  std::optional<std::int64_t> duration_seconds;
  bool is_active = false;  // no ended_at
};

struct ExerciseResponse {
  std::int64_t id = 0;
  std::string name;
  std::string category;  // the stored key
  std::optional<std::string> equipment;
  bool is_custom = false;
  std::vector<std::string> aliases;  // empty from a row; list_exercises fills it
};

// The name a record kind has in the UI and the records export: "1rm" is "onerepmax", "weight" "maxweight",
// "reps" "maxreps", "volume" "maxvolume", "fastest_time" "fastesttime", "longest_distance" "longestdistance",
// "best_pace" "bestpace".
std::string_view record_type_export_name(fitness::RecordType type);

SessionResponse session_response(fitness::workout_session::Model row);
ExerciseResponse exercise_response(fitness::exercise::Model row);
// `record_type` takes its export name; `previous_value` is not carried.
PRResponse pr_response(fitness::personal_record::Model row);

}  // namespace orlix::records

namespace orlix::json {

template <>
struct Record<records::SessionResponse> {
  using T = records::SessionResponse;
  static constexpr std::string_view name = "SessionResponse";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      optional("name", &T::name),
      required("sport_type", &T::sport_type),
      optional("note_id", &T::note_id),
      optional("workout_date", &T::workout_date),
      required("started_at", &T::started_at),
      optional("ended_at", &T::ended_at),
      optional("duration_seconds", &T::duration_seconds),
      required("is_active", &T::is_active),
  };
};

template <>
struct Record<records::ExerciseResponse> {
  using T = records::ExerciseResponse;
  static constexpr std::string_view name = "ExerciseResponse";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      required("category", &T::category),
      optional("equipment", &T::equipment),
      required("is_custom", &T::is_custom),
      required("aliases", &T::aliases),
  };
};

}  // namespace orlix::json
