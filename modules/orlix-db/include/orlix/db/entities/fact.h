// The `facts` table: subject-predicate-value statements about the user's world, each with the confidence of
// its extraction and the period in which it holds (open-ended while `valid_until` is absent).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::fact {

struct Model {
  std::int64_t id = 0;
  std::int64_t user_id = 0;
  std::string subject;
  std::string predicate;
  std::string value;
  float confidence = 0.0F;
  std::optional<std::int64_t> source_note_id;  // a `notes` id; no foreign key holds it
  std::optional<std::string> source_type;
  time::Timestamp valid_from;
  std::optional<time::Timestamp> valid_until;
  time::Timestamp created_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "facts",
    key("id", &Model::id),
    field("user_id", &Model::user_id),
    field("subject", &Model::subject),
    field("predicate", &Model::predicate),
    field("value", &Model::value),
    field("confidence", &Model::confidence),
    field("source_note_id", &Model::source_note_id),
    field("source_type", &Model::source_type),
    field("valid_from", &Model::valid_from),
    field("valid_until", &Model::valid_until),
    field("created_at", &Model::created_at),
};

}  // namespace orlix::db::fact
