// The `sync_local_state` table: a small key-value store of the sync side, per account scope. Both key
// columns are supplied by the caller; the same state key under two scopes is two rows.
#pragma once

#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::sync_local_state {

struct Model {
  std::string account_scope;
  std::string state_key;
  std::string state_value;
  time::Timestamp updated_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "sync_local_state",
    key("account_scope", &Model::account_scope),
    key("state_key", &Model::state_key),
    field("state_value", &Model::state_value),
    field("updated_at", &Model::updated_at),
};

}  // namespace orlix::db::sync_local_state
