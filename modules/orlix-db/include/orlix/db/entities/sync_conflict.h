// The `sync_conflicts` table: a local and a remote version of one synchronised object that could not be
// merged, kept until the user decides. Rows are grouped by account scope, not by owner key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orlix/core/timestamp.h"
#include "orlix/db/mapping.h"

namespace orlix::db::sync_conflict {

struct Model {
  std::int64_t id = 0;
  std::string account_scope;
  std::string object_id;
  std::string kind;  // the document kind, plain text
  std::int64_t local_revision = 0;
  std::int64_t remote_revision = 0;
  std::string local_document_json;
  std::string remote_document_json;
  std::string remote_header_json;
  std::string status;  // "open", then "resolved_local" or "resolved_remote"
  time::Timestamp created_at;
  std::optional<time::Timestamp> resolved_at;

  friend bool operator==(const Model&, const Model&) = default;
};

inline constexpr Mapping kMapping{
    "sync_conflicts",
    key("id", &Model::id),
    field("account_scope", &Model::account_scope),
    field("object_id", &Model::object_id),
    field("kind", &Model::kind),
    field("local_revision", &Model::local_revision),
    field("remote_revision", &Model::remote_revision),
    field("local_document_json", &Model::local_document_json),
    field("remote_document_json", &Model::remote_document_json),
    field("remote_header_json", &Model::remote_header_json),
    field("status", &Model::status),
    field("created_at", &Model::created_at),
    field("resolved_at", &Model::resolved_at),
};

}  // namespace orlix::db::sync_conflict
