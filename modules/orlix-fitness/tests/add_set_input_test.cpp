/*
 * Checks AddSetInput::validate() against a table of inputs, from the bare required fields to
 * values on and just beyond the limits. Each case starts from the same valid input, applies one
 * change function to it and compares the result with the expected message, or with no value when
 * the input is to be accepted. The last cases break several fields at once to pin down the order
 * in which the checks run.
 */
#include "orlix/fitness/add_set_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace orlix::fitness {
namespace {

// The smallest input that validate() accepts: the optional fields stay unset, so a message in a
// case can come only from what its change function did.
AddSetInput valid_set() {
  AddSetInput in;
  in.session_id = 1;
  in.exercise_id = 2;
  in.set_number = 1;
  return in;
}

// Needed because std::string(count, char) repeats a single byte, while "é" takes two in UTF-8.
// repeat("é", 80) gives 80 characters in 160 bytes; a count of zero or less gives an empty string.
std::string repeat(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

struct ValidateCase {
  const char* name;
  // Edits a fresh valid input in place, so a case states just the fields that matter to it.
  std::function<void(AddSetInput&)> change;
  std::optional<std::string> expect;  // none: accepted
};

// Comparisons with NaN are false, so a check of the form "below 0 or above 2000" would let it
// through. The weight_nan case demands that it is refused.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The expected texts are compared whole, so rewording a message in validate() means changing it
// here too.
const std::string kSetNumber = "Set number must be between 1 and 10000";
const std::string kBlockIndex = "Block index must be between 1 and 10000";
const std::string kRoundNumber = "Round number must be between 1 and 10000";
const std::string kSequenceNumber = "Sequence number must be between 1 and 10000";
const std::string kLabel = "Block label must be 80 characters or fewer";
const std::string kReps = "Reps must be between 1 and 10000";
const std::string kWeight = "Weight must be between 0 and 2000 kg";
const std::string kRpe = "RPE must be between 0 and 10";
// Seven days are 7 * 86400 = 604800 seconds, the last value accepted; 604801 is refused.
const std::string kDuration = "Duration must be between 1 second and 7 days";
// The lower limit needs care with types: 0.01f is slightly less than the double 0.01, so comparing
// the field with the double would refuse the distance_0_01 case, which must pass.
const std::string kDistance = "Distance must be between 0.01 and 1000000 meters";

TEST(AddSetInputValidate, ChecksRangesInOrder) {
  const ValidateCase cases[] = {
      {"only_required_fields", [](AddSetInput&) {}, std::nullopt},
      {"set_number_0", [](AddSetInput& in) { in.set_number = 0; }, kSetNumber},
      {"set_number_10000", [](AddSetInput& in) { in.set_number = 10000; }, std::nullopt},
      {"set_number_10001", [](AddSetInput& in) { in.set_number = 10001; }, kSetNumber},
      {"set_number_negative", [](AddSetInput& in) { in.set_number = -1; }, kSetNumber},
      {"block_index_0", [](AddSetInput& in) { in.block_index = 0; }, kBlockIndex},
      {"block_index_1", [](AddSetInput& in) { in.block_index = 1; }, std::nullopt},
      {"block_index_10000", [](AddSetInput& in) { in.block_index = 10000; }, std::nullopt},
      {"block_index_10001", [](AddSetInput& in) { in.block_index = 10001; }, kBlockIndex},
      {"round_number_0", [](AddSetInput& in) { in.round_number = 0; }, kRoundNumber},
      {"round_number_1", [](AddSetInput& in) { in.round_number = 1; }, std::nullopt},
      {"round_number_10000", [](AddSetInput& in) { in.round_number = 10000; }, std::nullopt},
      {"round_number_10001", [](AddSetInput& in) { in.round_number = 10001; }, kRoundNumber},
      {"sequence_number_0", [](AddSetInput& in) { in.sequence_number = 0; }, kSequenceNumber},
      {"sequence_number_1", [](AddSetInput& in) { in.sequence_number = 1; }, std::nullopt},
      {"sequence_number_10000", [](AddSetInput& in) { in.sequence_number = 10000; }, std::nullopt},
      {"sequence_number_10001", [](AddSetInput& in) { in.sequence_number = 10001; }, kSequenceNumber},
      {"empty_label", [](AddSetInput& in) { in.block_label = ""; }, std::nullopt},
      {"label_80_ascii", [](AddSetInput& in) { in.block_label = std::string(80, 'a'); }, std::nullopt},
      {"label_81_ascii", [](AddSetInput& in) { in.block_label = std::string(81, 'a'); }, kLabel},
      // 160 and 162 bytes: characters are counted, not bytes.
      {"label_80_accented", [](AddSetInput& in) { in.block_label = repeat("é", 80); }, std::nullopt},
      {"label_81_accented", [](AddSetInput& in) { in.block_label = repeat("é", 81); }, kLabel},
      {"label_not_trimmed", [](AddSetInput& in) { in.block_label = " " + std::string(80, 'a'); }, kLabel},
      {"reps_0", [](AddSetInput& in) { in.reps = 0; }, kReps},
      {"reps_10000", [](AddSetInput& in) { in.reps = 10000; }, std::nullopt},
      {"reps_10001", [](AddSetInput& in) { in.reps = 10001; }, kReps},
      {"weight_0", [](AddSetInput& in) { in.weight_kg = 0.0f; }, std::nullopt},
      {"weight_2000", [](AddSetInput& in) { in.weight_kg = 2000.0f; }, std::nullopt},
      {"weight_2000_5", [](AddSetInput& in) { in.weight_kg = 2000.5f; }, kWeight},
      {"weight_negative", [](AddSetInput& in) { in.weight_kg = -0.5f; }, kWeight},
      {"weight_nan", [](AddSetInput& in) { in.weight_kg = kNaN; }, kWeight},
      {"rpe_10", [](AddSetInput& in) { in.rpe = 10.0f; }, std::nullopt},
      {"rpe_10_5", [](AddSetInput& in) { in.rpe = 10.5f; }, kRpe},
      {"rpe_infinite", [](AddSetInput& in) { in.rpe = kInf; }, kRpe},
      {"duration_0", [](AddSetInput& in) { in.duration_seconds = 0; }, kDuration},
      {"duration_7_days", [](AddSetInput& in) { in.duration_seconds = 604800; }, std::nullopt},
      {"duration_beyond_7_days", [](AddSetInput& in) { in.duration_seconds = 604801; }, kDuration},
      {"distance_0", [](AddSetInput& in) { in.distance_meters = 0.0f; }, kDistance},
      {"distance_0_005", [](AddSetInput& in) { in.distance_meters = 0.005f; }, kDistance},
      {"distance_0_01", [](AddSetInput& in) { in.distance_meters = 0.01f; }, std::nullopt},
      {"distance_1000000", [](AddSetInput& in) { in.distance_meters = 1000000.0f; }, std::nullopt},
      {"distance_infinite", [](AddSetInput& in) { in.distance_meters = kInf; }, kDistance},
      // Only the first failing check is reported.
      {"set_number_before_everything",
       [](AddSetInput& in) {
         // Four fields are out of range here, and the set number's message has to win.
         in.set_number = 0;
         in.block_index = 0;
         in.block_label = std::string(81, 'a');
         in.reps = 0;
       },
       kSetNumber},
      {"round_before_sequence_and_label",
       [](AddSetInput& in) {
         // The label is too long as well, which puts the round number ahead of both the sequence
         // number and the label.
         in.round_number = 0;
         in.sequence_number = 0;
         in.block_label = std::string(81, 'a');
       },
       kRoundNumber},
      {"label_before_measurements",
       [](AddSetInput& in) {
         // One character over the limit of 80, together with bad reps: the label is checked before
         // the measurements.
         in.block_label = std::string(81, 'a');
         in.reps = 0;
       },
       kLabel},
      {"reps_before_weight",
       [](AddSetInput& in) {
         // Still a valid set number, so the first failure is left to the reps; the weight of 3000
         // is over its limit of 2000 but comes later.
         in.set_number = 5;
         in.reps = 0;
         in.weight_kg = 3000.0f;
       },
       kReps},
  };
  for (const ValidateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew in each round, so that a change made by one case cannot leak into the next.
    AddSetInput in = valid_set();
    c.change(in);
    // Both sides are optional strings: an accepted input must yield no value at all, not an empty
    // message.
    EXPECT_EQ(in.validate(), c.expect);
  }
}

}  // namespace
}  // namespace orlix::fitness
