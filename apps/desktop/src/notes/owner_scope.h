// Adopts local rows stored without an owner (or under another key of the same user) into the current owner's
// scope before owner-scoped reads, and says so in the log when rows moved. Commands call it first thing; a
// sign-in calls it before it announces the account.
//   if (auto adopted = ensure_local_owner_scope(*db, owner_key, aliases); !adopted) return adopted.error();
//   ensure_local_owner_scope_logging_failure(*db, owner_key, aliases, "listing degraded notes");
// Blocks on the database: call it from the blocking pool.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/db/connection_pool.h"

namespace orlix::notes {

// Fails with the database error (its display text is what callers report).
Status ensure_local_owner_scope(db::ConnectionPool& db, std::string_view owner_key,
                                std::span<const std::string> alias_keys);

// The same adoption for work that goes on without it: a failure is logged as "Failed to adopt local rows
// before {work}: {error}" and otherwise ignored.
void ensure_local_owner_scope_logging_failure(db::ConnectionPool& db, std::string_view owner_key,
                                              std::span<const std::string> alias_keys, std::string_view work);

}  // namespace orlix::notes
