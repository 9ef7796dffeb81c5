/*
 * Snapshots the account from the app state, and lends out its database pool when one exists.
 */
#include "ask/dashboard_account.h"

#include "auth_store/auth_store.h"

namespace orlix::ask {

AccountContext account_of(const app::AppState& state) {
  const auto& store = *state.auth_store();
  return {state.user().id, store.local_owner_key(), store.local_owner_aliases(), store.clerk_session_generation()};
}

AskResult<db::ConnectionPool*> database_of(const app::AppState& state) {
  if (!state.db()) return store_failure(error::Error::database_message("database not initialized"));
  // A borrowed pointer: the state keeps its ownership.
  return state.db().get();
}

}  // namespace orlix::ask
