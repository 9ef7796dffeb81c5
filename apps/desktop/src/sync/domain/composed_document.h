// The local side of one sync object, ready to be sealed and pushed or compared: the document's bytes, their
// digest, and what its header carries. A deletion (a tombstone) has no bytes and the digest of zero bytes.
//   ComposedDocument t = domain::tombstone(std::move(link), SyncObjectKind::Task);
// Pure; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orlix/core/timestamp.h"
#include "orlix/db/entities/sync_entity_link.h"
#include "orlix/sync/protocol.h"

namespace orlix::sync::domain {

struct ComposedDocument {
  std::string object_id;
  std::string plaintext;  // the compact JSON document; empty for a deletion
  std::string digest;     // digest(plaintext)
  std::int64_t local_revision = 0;
  time::Timestamp modified_at;
  bool deleted = false;
  SyncObjectKind kind = SyncObjectKind::Note;
};

// The lower-case hex SHA-256 of `bytes`, 64 characters.
std::string digest(std::string_view bytes);

// The deletion of `link`'s object: its object id and local revision, modified at the link's updated_at.
ComposedDocument tombstone(db::sync_entity_link::Model link, SyncObjectKind kind);

// The deletion of a row that is kept with a deletion time: modified when it was deleted, or at its last
// update when that came later, so a receiver never sees the deletion as older than the row it removes.
ComposedDocument soft_deleted(db::sync_entity_link::Model link, SyncObjectKind kind, time::Timestamp updated_at,
                              time::Timestamp deleted_at);

// A document written as `plaintext`, with its digest.
ComposedDocument written_document(const db::sync_entity_link::Model& link, SyncObjectKind kind,
                                  std::string plaintext, time::Timestamp modified_at);

}  // namespace orlix::sync::domain
