/*
 * Builds the JSON text of one workout set by handing the row's members, one after another, to an
 * ObjectWriter that fills a local string. The order of the calls is the order of the keys, and the
 * finished string is returned by value.
 */
#include "orlix/fitness/workout_set_row_json.h"

#include "orlix/json/writer.h"

namespace orlix::fitness {

std::string workout_set_row_json(const workout_set::Model& row) {
  std::string out;
  // A starting capacity that saves the first few reallocations, not a limit: a row with many
  // measurements or long notes makes the string grow past it.
  out.reserve(128);
  // The writer works on out itself, so out must outlive it and should not be touched until close()
  // has run.
  json::ObjectWriter o(out);
  o.field_i64("id", row.id);
  o.field_i64("session_id", row.session_id);
  o.field_i64("exercise_id", row.exercise_id);
  o.field_i32("set_number", row.set_number);
  o.field_opt_i32("block_index", row.block_index);
  o.field_opt_string("block_label", row.block_label);
  o.field_opt_i32("round_number", row.round_number);
  o.field_opt_i32("sequence_number", row.sequence_number);
  o.field_opt_i32("reps", row.reps);
  o.field_opt_f32("weight_kg", row.weight_kg);
  o.field_opt_f32("rpe", row.rpe);
  o.field_opt_i32("rir", row.rir);
  o.field_opt_string("tempo", row.tempo);
  o.field_opt_i32("duration_seconds", row.duration_seconds);
  o.field_opt_f32("distance_meters", row.distance_meters);
  o.field_opt_f32("height_meters", row.height_meters);
  o.field_opt_i32("pace_sec_per_km", row.pace_sec_per_km);
  o.field_opt_f32("speed_kmh", row.speed_kmh);
  o.field_opt_i32("split_time_seconds", row.split_time_seconds);
  o.field_opt_i32("rest_seconds", row.rest_seconds);
  o.field_opt_i32("heart_rate_avg", row.heart_rate_avg);
  o.field_opt_i32("heart_rate_max", row.heart_rate_max);
  o.field_opt_i32("power_watts", row.power_watts);
  o.field_opt_i32("calories", row.calories);
  o.field_opt_i32("cadence_rpm", row.cadence_rpm);
  o.field_opt_i32("stroke_rate", row.stroke_rate);
  o.field_opt_i32("stroke_count", row.stroke_count);
  o.field_opt_i32("swolf", row.swolf);
  o.field_opt_i32("rowing_spm", row.rowing_spm);
  o.field_opt_i32("drag_factor", row.drag_factor);
  o.field_bool("is_warmup", row.is_warmup);
  o.field_bool("is_pr", row.is_pr);
  o.field_bool("is_failed", row.is_failed);
  o.field_opt_string("notes", row.notes);
  o.field_datetime("created_at", row.created_at);
  // Has to come before the return: the object is ended here, and out is handed back as it stands.
  o.close();
  return out;
}

}  // namespace orlix::fitness
