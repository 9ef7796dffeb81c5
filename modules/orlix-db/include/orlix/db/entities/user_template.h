// The `user_templates` table: note templates, the built-in ones the schema inserts and the user's own.
// Unlike the other tables, `id` and `sort_order` are 32-bit.
#pragma once

#include <cstdint>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::user_template {

struct Model {
  std::int32_t id = 0;
  std::string name;
  std::string icon;
  std::string prompt_text;
  std::string extract_fields;  // a JSON array of field names, kept as text and not parsed here
  bool is_builtin = false;
  bool is_default = false;
  std::int32_t sort_order = 0;
  time::Timestamp created_at;
  time::Timestamp updated_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "user_templates",
    key("id", &Model::id),
    field("name", &Model::name),
    field("icon", &Model::icon),
    field("prompt_text", &Model::prompt_text),
    field("extract_fields", &Model::extract_fields),
    field("is_builtin", &Model::is_builtin),
    field("is_default", &Model::is_default),
    field("sort_order", &Model::sort_order),
    field("created_at", &Model::created_at),
    field("updated_at", &Model::updated_at),
};

}  // namespace orlix::db::user_template
