// The `tags` table: the installation's tag vocabulary. Names are unique over the whole table; tags belong
// to no account.
#pragma once

#include <cstdint>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::tag {

struct Model {
  std::int64_t id = 0;
  std::string name;
  std::string color;
  time::Timestamp created_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "tags",
    key("id", &Model::id),
    field("name", &Model::name),
    field("color", &Model::color),
    field("created_at", &Model::created_at),
};

}  // namespace orlix::db::tag
