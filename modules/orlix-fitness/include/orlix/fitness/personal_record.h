// The `personal_records` table: the best values the user reached on an exercise, one row per record set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/mapping.h"

namespace orlix::fitness {

// The kind of a personal record; its value is in the unit of the kind.
enum class RecordType { OneRm, Weight, Reps, Volume, FastestTime, LongestDistance, BestPace };
inline constexpr auto kRecordTypeTexts = db::enum_table<RecordType>("RecordType",
                                                                    {{RecordType::OneRm, "1rm"},
                                                                     {RecordType::Weight, "weight"},
                                                                     {RecordType::Reps, "reps"},
                                                                     {RecordType::Volume, "volume"},
                                                                     {RecordType::FastestTime, "fastest_time"},
                                                                     {RecordType::LongestDistance, "longest_distance"},
                                                                     {RecordType::BestPace, "best_pace"}});
constexpr const auto& enum_texts(RecordType) { return kRecordTypeTexts; }

namespace personal_record {

struct Model {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::optional<std::string> owner_key;
  std::int64_t exercise_id = 0;  // a plain id, no relation
  RecordType record_type = RecordType::Weight;
  float value = 0.0F;
  std::optional<std::int32_t> reps;
  std::optional<float> weight_kg;
  std::optional<std::int64_t> set_id;  // the workout set that set the record
  std::optional<float> previous_value;
  std::optional<float> improvement_percent;
  time::Timestamp achieved_at;
  time::Timestamp created_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr db::Mapping kMapping{
    "personal_records",
    db::key("id", &Model::id),
    db::field("user_id", &Model::user_id),
    db::field("owner_key", &Model::owner_key),
    db::field("exercise_id", &Model::exercise_id),
    db::field("record_type", &Model::record_type),
    db::field("value", &Model::value),
    db::field("reps", &Model::reps),
    db::field("weight_kg", &Model::weight_kg),
    db::field("set_id", &Model::set_id),
    db::field("previous_value", &Model::previous_value),
    db::field("improvement_percent", &Model::improvement_percent),
    db::field("achieved_at", &Model::achieved_at),
    db::field("created_at", &Model::created_at),
};

}  // namespace personal_record
}  // namespace orlix::fitness
