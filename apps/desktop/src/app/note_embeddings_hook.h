// The note-embedding backfill for one owner, as the sign-in path starts it after the owner's data is ready.
// A hook so that the session code does not depend on the embedding library; until that library is wired the
// hook does nothing and reports success.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "orlix/core/result.h"

namespace orlix::db {
class ConnectionPool;
}

namespace orlix::app {

using NoteEmbeddingsHook = std::function<Status(db::ConnectionPool& db, const std::string& owner_key)>;

}  // namespace orlix::app
