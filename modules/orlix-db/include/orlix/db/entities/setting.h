// The `settings` table: key-value settings of the installation. Values are always text; structured settings
// store JSON text. The key is supplied by the caller, never generated.
#pragma once

#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::setting {

struct Model {
  std::string key;
  std::string value;
  // Rows left to the table default hold the CURRENT_TIMESTAMP form; both forms read as the same instant.
  time::Timestamp updated_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "settings",
    key("key", &Model::key),
    field("value", &Model::value),
    field("updated_at", &Model::updated_at),
};

}  // namespace orlix::db::setting
