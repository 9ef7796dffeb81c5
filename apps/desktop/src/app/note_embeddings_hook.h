// The note-embedding backfill for one owner, as start-up and the sign-in path start it once the owner's data is
// ready. A hook so that the session code does not depend on the embedding models. It blocks, and returns the
// failure's text (none on success).
#pragma once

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

}  // namespace orlix::app
