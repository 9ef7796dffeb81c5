#include "account/session_token.h"

#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "account/account_events.h"
#include "app/logging.h"
#include "auth_store/auth_store.h"
#include "enrichment/interrupted_enrichment.h"
#include "notes/owner_scope.h"
#include "orlix/core/log.h"
#include "orlix/json/value.h"

namespace orlix::account {
namespace {

using Kind = SessionFailureKind;

// The owner's earlier local rows adopted into `owner_key`'s scope.
Status prepare_owner_scope(const std::shared_ptr<db::ConnectionPool>& db, const std::string& owner_key,
                           const std::vector<std::string>& aliases) {
  if (!db) return error::Error::database_message("database not initialized");
  return notes::ensure_local_owner_scope(*db, owner_key, aliases);
}

// The work that waited for the account's scope. The start looked only for the signed-out owner's notes, so the
// account's notes that a quit cut short are looked for here (one query, while the account is surely the one
// signed in) the first time its scope is ready in a session, whichever owner the store named a moment before:
// the transport header alone already names the account. The token pushed again or renewed looks for nothing:
// what a quit left was found then, and a note pending since is one that this process is enriching. Their
// enrichment and the note-embedding backfill run on the blocking pool.
void start_account_work(const app::AppHandle& app, const std::shared_ptr<db::ConnectionPool>& db,
                        const std::string& owner_key, std::uint64_t generation) {
  if (app.state->auth_store()->mark_account_scope_ready(owner_key, generation)) {
    enrichment::resume_interrupted_enrichments(app, owner_key);
  }
  if (const auto& backfill = app.state->ensure_note_embeddings(); backfill && db) {
    app.runtime.run_blocking([backfill, db, owner_key] {
      if (auto failed = backfill(*db, owner_key)) {
        log::warn(app::kAppTarget, "Authenticated note embedding backfill failed: {}", log::untrusted(*failed));
      }
    });
  }
}

}  // namespace

SessionResult<std::monostate> accept_session_token(const app::AppHandle& app, const SessionToken& session) {
  const auto& state = app.state;
  auto& store = *state->auth_store();
  // A notification tick in progress finishes for the account it started with before the session changes.
  std::unique_lock switching(*store.account_switch_lock());
  std::unique_lock transition(*store.session_transition_lock());
  if (!store.set_clerk_session(session.token, session.email, session.expected_generation)) {
    log::warn(app::kAppTarget, "Rejected Clerk token sync: token is invalid, stale, or near expiry");
    return SessionFailure(Kind::Rejected, "Clerk JWT sync rejected as invalid or stale");
  }
  const auto db = state->db();
  const std::string owner_key = store.local_owner_key();
  const std::uint64_t generation = store.clerk_session_generation();
  if (auto prepared = prepare_owner_scope(db, owner_key, store.local_owner_aliases()); !prepared) {
    return SessionFailure(Kind::ScopePreparation, "Authenticated owner scope preparation failed: ",
                          prepared.error());
  }
  if (store.local_owner_key() != owner_key || store.clerk_session_generation() != generation) {
    return SessionFailure(Kind::AccountChanged, "The signed-in account changed while local data was prepared.");
  }

  emit_ignoring_failure(app, "account-scope-ready", json::Value(owner_key));
  emit_ignoring_failure(app, "tasks-updated", json::Value());
  emit_ignoring_failure(app, "projects-updated", json::Value());
  start_account_work(app, db, owner_key, generation);
  log::info(app::kAppTarget, "Clerk token synced to backend");
  return std::monostate();
}

}  // namespace orlix::account
