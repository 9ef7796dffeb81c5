#include "records/set_response.h"

#include <utility>

namespace orlix::records {

SetResponse set_response(fitness::workout_set::Model row) {
  return SetResponse{
      .id = row.id,
      .exercise_id = row.exercise_id,
      .set_number = row.set_number,
      .block_index = row.block_index,
      .block_label = std::move(row.block_label),
      .round_number = row.round_number,
      .sequence_number = row.sequence_number,
      .reps = row.reps,
      .weight_kg = row.weight_kg,
      .rpe = row.rpe,
      .rir = row.rir,
      .tempo = std::move(row.tempo),
      .duration_seconds = row.duration_seconds,
      .distance_meters = row.distance_meters,
      .height_meters = row.height_meters,
      .pace_sec_per_km = row.pace_sec_per_km,
      .speed_kmh = row.speed_kmh,
      .split_time_seconds = row.split_time_seconds,
      .rest_seconds = row.rest_seconds,
      .heart_rate_avg = row.heart_rate_avg,
      .heart_rate_max = row.heart_rate_max,
      .power_watts = row.power_watts,
      .calories = row.calories,
      .cadence_rpm = row.cadence_rpm,
      .stroke_rate = row.stroke_rate,
      .stroke_count = row.stroke_count,
      .swolf = row.swolf,
      .rowing_spm = row.rowing_spm,
      .drag_factor = row.drag_factor,
      .is_warmup = row.is_warmup,
      .is_pr = row.is_pr,
      .is_failed = row.is_failed,
      .notes = std::move(row.notes),
  };
}

}  // namespace orlix::records
