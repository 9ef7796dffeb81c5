// The `sync_entity_links` table: which sync object a local row (or sub-object, such as a recording of a
// note document) is known as under one account scope, and how far its revisions have been synchronised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::sync_entity_link {

struct Model {
  std::int64_t id = 0;
  std::string account_scope;
  std::string kind;
  std::int64_t local_id = 0;
  std::string object_id;  // time-ordered UUID text
  std::int64_t local_revision = 0;
  std::int64_t last_synced_revision = 0;
  std::optional<std::string> last_plaintext_sha256;  // hexadecimal digest of the last recorded document
  time::Timestamp created_at;
  time::Timestamp updated_at;
  // Hexadecimal digest of the document at `last_synced_revision` as far as this device knows it (the one it
  // received or had acknowledged); none when it is not known. Apart from the last recorded one, so that a
  // received revision that only repeats it can be told from a concurrent edit.
  std::optional<std::string> synced_plaintext_sha256;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "sync_entity_links",
    key("id", &Model::id),
    field("account_scope", &Model::account_scope),
    field("kind", &Model::kind),
    field("local_id", &Model::local_id),
    field("object_id", &Model::object_id),
    field("local_revision", &Model::local_revision),
    field("last_synced_revision", &Model::last_synced_revision),
    field("last_plaintext_sha256", &Model::last_plaintext_sha256),
    field("created_at", &Model::created_at),
    field("updated_at", &Model::updated_at),
    field("synced_plaintext_sha256", &Model::synced_plaintext_sha256),
};

}  // namespace orlix::db::sync_entity_link
