// The open sync conflicts as list_sync_conflicts and get_sync_conflict return them. A listing is all or
// nothing: one stored remote header that does not read fails it with "invalid_conflict".
//   auto listed = records::sync_conflicts_to_responses(repo.list_open_conflicts(conn, scope).value());
//   auto remote = records::parse_conflict_document(conflict.remote_document_json);   // none when blank
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/expected.h"
#include "orlix/json/convert.h"
#include "orlix/json/value.h"
#include "orlix/sync/protocol.h"
#include "orlix/sync/sync_status_records.h"

namespace orlix::records {

inline constexpr std::string_view kInvalidConflict = "invalid_conflict";

// One entry per open conflict row (id, object_id, kind, local_revision, remote_revision, remote_header_json,
// created_at), in row order; remoteDeleted comes from the stored remote header, the documents are not loaded.
template <class ConflictRow>
Expected<std::vector<orlix::sync::SyncConflictResponse>, std::string> sync_conflicts_to_responses(
    const std::vector<ConflictRow>& rows) {
  std::vector<orlix::sync::SyncConflictResponse> out;
  out.reserve(rows.size());
  for (const ConflictRow& row : rows) {
    auto header = json::from_text<orlix::sync::SyncHeader>(row.remote_header_json);
    if (!header) return std::string(kInvalidConflict);
    out.push_back(orlix::sync::SyncConflictResponse{
        .id = row.id,
        .object_id = row.object_id,
        .kind = row.kind,
        .local_revision = row.local_revision,
        .remote_revision = row.remote_revision,
        .remote_deleted = header->deleted,
        .documents_loaded = false,
        .created_at = row.created_at,
    });
  }
  return out;
}

// A stored conflict document: its JSON value, or "invalid_conflict" when the text is empty, only white space
// or not JSON.
Expected<json::Value, std::string> conflict_document_or_invalid(std::string_view stored_text);

// A stored conflict document: none when the text is blank (empty once Unicode white space is trimmed), the
// value when it is one complete JSON value (only white space after it), else "invalid_conflict".
Expected<std::optional<json::Value>, std::string> parse_conflict_document(std::string_view stored_text);

}  // namespace orlix::records
