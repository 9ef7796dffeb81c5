// Adoption of rows written before the signed-in account was known. Rows without an owner key (NULL or
// empty), and rows written under another form of the same account's key (an alias), are moved to the
// current owner key so that owner-scoped reads find them, but only while the database holds no data of
// any other account: one foreign key anywhere and nothing moves.
//   const std::string aliases[] = {"local:default", "email:ada@example.com"};
//   auto adopted = owner_scope::adopt_legacy_owner_keys(conn, "auth:https://issuer:user_1", aliases);
//   if (adopted && *adopted) log "Claimed legacy local note data for current owner scope";
// Called before owner-scoped reads on a plain connection (not inside a transaction). Idempotent.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "orlix/core/result.h"
#include "orlix/db/connection.h"

namespace orlix::db::owner_scope {

// Moves unowned and alias-keyed rows of the owner-scoped tables (built-in exercises excepted) to
// `owner_key`. Aliases are trimmed; empty ones and the current key itself are ignored. Returns true when any
// row moved, false when none needed to or when a key that is neither the current one nor an alias owns a
// note, project, task, workout, custom exercise, personal record, dictation, contact, notification,
// activity, heartbeat, statistic or streak row (recordings and transcriptions are not examined).
// The statements run one by one without a transaction: on a failure the tables already done keep their
// moved rows, the error is returned, and a later call finishes the work.
Result<bool> adopt_legacy_owner_keys(Connection& conn, std::string_view owner_key,
                                     std::span<const std::string> alias_keys);

}  // namespace orlix::db::owner_scope
