// One set to add to a workout session, as the commands add_set (one input) and add_sets (a list) receive it,
// and the range checks it must pass before anything is stored.
//   if (auto problem = input.validate()) return CommandError(*problem);
// How the record is read from the front end's JSON lives with the command records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orlix::fitness {

struct AddSetInput {
  std::int64_t session_id = 0;
  std::int64_t exercise_id = 0;
  std::int32_t set_number = 0;
  std::optional<std::int32_t> block_index;
  std::optional<std::string> block_label;
  std::optional<std::int32_t> round_number;
  std::optional<std::int32_t> sequence_number;
  std::optional<std::int32_t> reps;
  std::optional<float> weight_kg;
  std::optional<float> rpe;
  std::optional<std::int32_t> duration_seconds;
  std::optional<float> distance_meters;
  bool is_warmup = false;

  // None when the set is acceptable, else the text of the first failing check, shown to the user as it is:
  // set number, block index, round number and sequence number within 1..10000 (the last three only when
  // present), a block label of at most 80 characters (code points, not bytes; not trimmed), then the
  // measurements as validate_set_values checks them. Session, exercise and warm-up flag are not checked.
  std::optional<std::string> validate() const;
};

// None when the measurements that are present lie in range, else the text of the first that does not:
// reps 1..10000, weight 0..2000 kg, RPE 0..10, duration 1 s..7 days, distance 0.01..1000000 m. Floats are
// compared as 32-bit floats; NaN and infinities fail.
std::optional<std::string> validate_set_values(std::optional<std::int32_t> reps, std::optional<float> weight_kg,
                                               std::optional<float> rpe, std::optional<std::int32_t> duration_seconds,
                                               std::optional<float> distance_meters);

}  // namespace orlix::fitness
