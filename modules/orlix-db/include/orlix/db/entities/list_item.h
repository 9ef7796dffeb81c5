// The `list_items` table: the entries of a list. Deleting a list deletes its items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::list_item {

struct Model {
  std::int64_t id = 0;
  std::int64_t list_id = 0;
  std::string text;
  bool completed = false;
  std::int32_t sort_order = 0;
  std::optional<std::int64_t> note_id;  // the note the item came from; no foreign key holds it
  time::Timestamp created_at;
  std::optional<time::Timestamp> completed_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "list_items",
    key("id", &Model::id),
    field("list_id", &Model::list_id),
    field("text", &Model::text),
    field("completed", &Model::completed),
    field("sort_order", &Model::sort_order),
    field("note_id", &Model::note_id),
    field("created_at", &Model::created_at),
    field("completed_at", &Model::completed_at),
};

}  // namespace orlix::db::list_item
