// Ask's note embeddings as the session code starts them, through hooks so that it does not depend on the
// embedding models. Both block.
//   NoteEmbeddingsHook: the backfill of one owner, started once the owner's data is ready (start-up, sign-in);
//     returns the failure's text, none on success.
//   SingleNoteEmbeddingHook: one note's missing vector, after its enrichment stored new content without one;
//     every outcome is logged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orlix::db {
class ConnectionPool;
}

namespace orlix::app {

using NoteEmbeddingsHook =
    std::function<std::optional<std::string>(db::ConnectionPool& db, const std::string& owner_key)>;
using SingleNoteEmbeddingHook =
    std::function<void(db::ConnectionPool& db, const std::string& owner_key, std::int64_t note_id)>;

}  // namespace orlix::app
