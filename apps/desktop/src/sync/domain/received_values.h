// Small steps every applier of a received document takes: the header's revision as the signed number the
// links store, the check that an entity's link is of the expected kind, the text a JSON value is stored as,
// and the digest of a sub-record (a transcription, recording, set or exercise) as its own link records it.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/db/entities/sync_entity_link.h"
#include "orlix/json/convert.h"
#include "orlix/json/writer.h"
#include "orlix/sync/protocol.h"
#include "sync/domain/composed_document.h"
#include "sync/domain/entity_links.h"

namespace orlix::sync::domain {

// The header's revision; InvalidRemoteObject when it does not fit a signed 64-bit number.
inline DomainResult<std::int64_t> signed_revision(const SyncHeader& header) {
  if (header.revision > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return SyncDomainError(SyncDomainError::Kind::InvalidRemoteObject);
  }
  return static_cast<std::int64_t>(header.revision);
}

// A link of another kind than the applier's is InvalidRemoteObject; no link passes.
inline DomainResult<void> require_link_kind(const std::optional<db::sync_entity_link::Model>& link,
                                            std::string_view kind) {
  if (link && link->kind != kind) return SyncDomainError(SyncDomainError::Kind::InvalidRemoteObject);
  return {};
}

// A JSON value as its column keeps it: compact text, object keys ascending; none stays NULL. A value that
// was a JSON string keeps its quotes, so composing reads back the same string.
inline std::optional<std::string> json_column_text(const std::optional<json::Value>& value) {
  return json::value_to_json_text_opt(value);
}

// The digest of a sub-record's compact JSON, the content its own link records.
template <class Record>
std::string record_digest(const Record& record) {
  return digest(json::to_text(record));
}

}  // namespace orlix::sync::domain
