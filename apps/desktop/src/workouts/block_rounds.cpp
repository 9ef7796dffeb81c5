/*
 * Reduces a block's stored rows to the sets of its first round, then expands that pattern into
 * new, unsaved sets for any number of rounds. Numbering is made afresh in the second step, so gaps
 * or missing numbers in the old rows do not carry over.
 */
#include "workouts/block_rounds.h"

#include <algorithm>

namespace orlix::workouts {

BlockPattern block_pattern(const std::vector<fitness::workout_set::Model>& block_rows) {
  std::optional<std::int32_t> first_round;
  for (const auto& row : block_rows) {
    if (row.round_number && (!first_round || *row.round_number < *first_round)) first_round = row.round_number;
  }
  // With round numbers none, 2 and 3, this is 2: the unnumbered row and the row of round 2 form
  // the pattern, and round 3 is left out.
  const std::int32_t round = first_round.value_or(1);

  BlockPattern pattern;
  for (const auto& row : block_rows) {
    // Looked for in every row, so a label found only in a later round is still kept.
    if (!pattern.label && row.block_label) pattern.label = row.block_label;
    if (row.round_number.value_or(round) == round) pattern.sets.push_back(row);
  }
  // The rows come in creation order already, which is the order when no sequence number is given.
  const bool sequenced = std::any_of(pattern.sets.begin(), pattern.sets.end(),
                                     [](const auto& set) { return set.sequence_number.has_value(); });
  if (sequenced) {
    // Stability matters for equal numbers. Rows A, B, C numbered 2, none, 1 become B, C, A: B
    // counts as 1 and stays ahead of C.
    std::stable_sort(pattern.sets.begin(), pattern.sets.end(), [](const auto& a, const auto& b) {
      return a.sequence_number.value_or(1) < b.sequence_number.value_or(1);
    });
  }
  return pattern;
}

std::vector<fitness::NewWorkoutSet> block_round_sets(const BlockPattern& pattern, std::int64_t session_id,
                                                     std::int32_t block_index, std::int32_t rounds) {
  std::vector<fitness::NewWorkoutSet> sets;
  // A negative count would turn into a huge size in the cast, hence the clamp; zero or fewer
  // rounds give an empty list.
  sets.reserve(pattern.sets.size() * static_cast<std::size_t>(std::max(rounds, 0)));
  for (std::int32_t round = 1; round <= rounds; ++round) {
    // Restarts in each round. Two pattern sets numbered 2 and 5 over three rounds give six rows
    // numbered 1, 2, 1, 2, 1, 2.
    std::int32_t position = 0;
    for (const auto& t : pattern.sets) {
      sets.push_back(fitness::NewWorkoutSet{
          .session_id = session_id,
          .exercise_id = t.exercise_id,
          .set_number = round,
          .block_index = block_index,
          .block_label = pattern.label,
          .round_number = round,
          .sequence_number = ++position,
          .reps = t.reps,
          .weight_kg = t.weight_kg,
          .rpe = t.rpe,
          .rir = t.rir,
          .tempo = t.tempo,
          .duration_seconds = t.duration_seconds,
          .distance_meters = t.distance_meters,
          .height_meters = t.height_meters,
          .pace_sec_per_km = t.pace_sec_per_km,
          .speed_kmh = t.speed_kmh,
          .split_time_seconds = t.split_time_seconds,
          .rest_seconds = t.rest_seconds,
          .heart_rate_avg = t.heart_rate_avg,
          .heart_rate_max = t.heart_rate_max,
          .power_watts = t.power_watts,
          .calories = t.calories,
          .cadence_rpm = t.cadence_rpm,
          .stroke_rate = t.stroke_rate,
          .stroke_count = t.stroke_count,
          .swolf = t.swolf,
          .rowing_spm = t.rowing_spm,
          .drag_factor = t.drag_factor,
          .is_warmup = t.is_warmup,
          .is_failed = t.is_failed,
          .notes = t.notes,
      });
    }
  }
  return sets;
}

}  // namespace orlix::workouts
