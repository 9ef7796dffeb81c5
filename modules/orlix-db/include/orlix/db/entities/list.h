// The `lists` table: the user's named lists. Lists belong to no account; names are unique over the whole
// table, compared byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/enum_texts.h"
#include "orlix/db/mapping.h"

namespace orlix::db {

enum class ListType { General, Shopping, Reading, Exercises, Ideas };
inline constexpr auto kListTypeTexts = enum_table<ListType>("ListType", {{ListType::General, "general"},
                                                                         {ListType::Shopping, "shopping"},
                                                                         {ListType::Reading, "reading"},
                                                                         {ListType::Exercises, "exercises"},
                                                                         {ListType::Ideas, "ideas"}});
constexpr const auto& enum_texts(ListType) { return kListTypeTexts; }

namespace list {

struct Model {
  std::int64_t id = 0;
  std::string name;
  ListType list_type = ListType::General;
  std::optional<std::string> description;
  std::optional<std::string> icon_emoji;  // an emoji or a short icon name such as "cart"
  time::Timestamp created_at;
  std::optional<time::Timestamp> updated_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "lists",
    key("id", &Model::id),
    field("name", &Model::name),
    field("list_type", &Model::list_type),
    field("description", &Model::description),
    field("icon_emoji", &Model::icon_emoji),
    field("created_at", &Model::created_at),
    field("updated_at", &Model::updated_at),
};

}  // namespace list
}  // namespace orlix::db
