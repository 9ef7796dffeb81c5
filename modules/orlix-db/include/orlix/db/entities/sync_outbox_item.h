// The `sync_outbox` table: object revisions waiting to be pushed. `idempotency_key` and `envelope_json` stay
// absent until the push is prepared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::sync_outbox_item {

struct Model {
  std::int64_t id = 0;
  std::string account_scope;
  std::string object_id;
  std::string kind;
  std::int64_t revision = 0;
  std::optional<std::string> idempotency_key;
  std::optional<std::string> envelope_json;  // the prepared encrypted envelope, as JSON text
  std::int32_t attempts = 0;                 // failed push attempts so far
  time::Timestamp next_attempt_at;
  std::optional<std::string> last_error;
  time::Timestamp created_at;
  time::Timestamp updated_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "sync_outbox",
    key("id", &Model::id),
    field("account_scope", &Model::account_scope),
    field("object_id", &Model::object_id),
    field("kind", &Model::kind),
    field("revision", &Model::revision),
    field("idempotency_key", &Model::idempotency_key),
    field("envelope_json", &Model::envelope_json),
    field("attempts", &Model::attempts),
    field("next_attempt_at", &Model::next_attempt_at),
    field("last_error", &Model::last_error),
    field("created_at", &Model::created_at),
    field("updated_at", &Model::updated_at),
};

}  // namespace orlix::db::sync_outbox_item
