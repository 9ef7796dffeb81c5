/*
 * Builds the ComposedDocument values, either a deletion without bytes or a written text, and keeps
 * each digest matched to its plaintext.
 */
#include "sync/domain/composed_document.h"

#include <algorithm>
#include <utility>

#include "orlix/sync/digest.h"

namespace orlix::sync::domain {

std::string digest(std::string_view bytes) { return sha256_hex(bytes); }

ComposedDocument tombstone(db::sync_entity_link::Model link, SyncObjectKind kind) {
  return {std::move(link.object_id), {}, digest({}), link.local_revision, link.updated_at, true, kind};
}

ComposedDocument soft_deleted(db::sync_entity_link::Model link, SyncObjectKind kind, time::Timestamp updated_at,
                              time::Timestamp deleted_at) {
  ComposedDocument deleted = tombstone(std::move(link), kind);
  // Only the time differs from a plain tombstone: updated at 12:00 and deleted at 11:00 gives
  // 12:00.
  deleted.modified_at = std::max(updated_at, deleted_at);
  return deleted;
}

ComposedDocument written_document(const db::sync_entity_link::Model& link, SyncObjectKind kind,
                                  std::string plaintext, time::Timestamp modified_at) {
  // Hashed before the text is moved into the result; the braces below evaluate left to right, so
  // hashing there would read a moved-from string.
  std::string text_digest = digest(plaintext);
  return {link.object_id, std::move(plaintext), std::move(text_digest), link.local_revision, modified_at, false, kind};
}

}  // namespace orlix::sync::domain
