/*
 * Moves note rows stored under legacy or alias owner keys to the current owner key, in a form that
 * reports failure and one that only logs it.
 */
#include "notes/owner_scope.h"

#include "app/logging.h"
#include "orlix/core/log.h"
#include "orlix/db/repository/owner_scope.h"

namespace orlix::notes {

Status ensure_local_owner_scope(db::ConnectionPool& db, std::string_view owner_key,
                                std::span<const std::string> alias_keys) {
  auto conn = db.acquire();
  if (!conn) return conn.error();
  auto adopted = db::owner_scope::adopt_legacy_owner_keys(**conn, owner_key, alias_keys);
  if (!adopted) return adopted.error();
  // Logged only when the adoption reports a change, so repeated calls with nothing left to adopt
  // stay silent.
  if (*adopted) log::info(app::kAppTarget, "Claimed legacy local note data for current owner scope");
  return ok();
}

// For work that should go on even if adoption fails: the error ends here as a warning naming
// `work`, and the caller gets no sign of it.
void ensure_local_owner_scope_logging_failure(db::ConnectionPool& db, std::string_view owner_key,
                                              std::span<const std::string> alias_keys, std::string_view work) {
  if (auto adopted = ensure_local_owner_scope(db, owner_key, alias_keys); !adopted) {
    log::warn(app::kAppTarget, "Failed to adopt local rows before {}: {}", work, adopted.error().to_string());
  }
}

}  // namespace orlix::notes
