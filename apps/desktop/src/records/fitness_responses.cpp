/*
 * Turns workout session, exercise and personal record rows into the replies for the UI. Each
 * conversion takes its row by value, formats dates and instants as text and replaces enum values
 * with their names. Absent optional values stay absent.
 */
#include "records/fitness_responses.h"

#include <utility>

#include "orlix/core/timestamp.h"

namespace orlix::records {
namespace {

// The session and record conversions share this helper, so their instants all carry the same
// "+00:00" form.
std::string instant_text(time::Timestamp ts) { return time::format_timestamp(ts, time::UtcDesignator::PlusZero); }

}  // namespace

// The switch has no default, so a compiler can warn when a new record kind is not given a name
// here. These words reach the UI through pr_response, so changing one changes that reply.
std::string_view record_type_export_name(fitness::RecordType type) {
  using fitness::RecordType;
  switch (type) {
    case RecordType::OneRm: return "onerepmax";
    case RecordType::Weight: return "maxweight";
    case RecordType::Reps: return "maxreps";
    case RecordType::Volume: return "maxvolume";
    case RecordType::FastestTime: return "fastesttime";
    case RecordType::LongestDistance: return "longestdistance";
    case RecordType::BestPace: return "bestpace";
  }
  return "maxweight";  // unreachable: every kind is listed
}

// is_active is derived from the row: no ended_at gives true, any ended_at gives false.
// duration_seconds is passed on as stored, not computed from the two instants.
SessionResponse session_response(fitness::workout_session::Model row) {
  return SessionResponse{
      .id = row.id,
      .name = std::move(row.name),
      .sport_type = std::string(db::enum_text(row.sport_type)),
      .note_id = row.note_id,
      .workout_date = row.workout_date ? std::optional<std::string>(time::format_date(*row.workout_date))
                                       : std::nullopt,
      .started_at = instant_text(row.started_at),
      .ended_at = row.ended_at ? std::optional<std::string>(instant_text(*row.ended_at)) : std::nullopt,
      .duration_seconds = row.duration_seconds,
      .is_active = !row.ended_at.has_value(),
  };
}

// The row holds no aliases for this conversion to use, so a caller that wants them fills the list
// afterwards.
ExerciseResponse exercise_response(fitness::exercise::Model row) {
  return ExerciseResponse{
      .id = row.id,
      .name = std::move(row.name),
      .category = std::string(db::enum_text(row.category)),
      .equipment = std::move(row.equipment),
      .is_custom = row.is_custom,
      .aliases = {},
  };
}

// The record kind goes through record_type_export_name, not db::enum_text as the sport type and
// category do, so a OneRm row reads "onerepmax".
PRResponse pr_response(fitness::personal_record::Model row) {
  return PRResponse{
      .id = row.id,
      .exercise_id = row.exercise_id,
      .record_type = std::string(record_type_export_name(row.record_type)),
      .value = row.value,
      .reps = row.reps,
      .weight_kg = row.weight_kg,
      .set_id = row.set_id,
      .achieved_at = instant_text(row.achieved_at),
      .improvement_percent = row.improvement_percent,
  };
}

}  // namespace orlix::records
