// Accepting a session token of the sign-in service: the token is stored, the owner's earlier local rows are
// brought into its scope, and the account is announced ("account-scope-ready", "tasks-updated",
// "projects-updated"). The owner's scope is prepared and announced only while the account that the token named
// is still the one signed in: a sign-out or another sign-in during the preparation wins, and nothing is
// announced. The first time the account's scope is announced in a session its interrupted enrichments are
// resumed; at every announcement the note-embedding backfill runs; both on the blocking pool.
//   auto accepted = accept_session_token(app, {.token = jwt, .email = email, .expected_generation = generation});
// Holds the account-switch lock, then the session-transition lock, for the whole call; blocks on them, the
// keyring and the database: call it from the blocking pool. Makes no network request.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "app/app_handle.h"
#include "orlix/core/expected.h"
#include "orlix/core/room_failure.h"

namespace orlix::account {

struct SessionToken {
  std::string_view token;
  std::optional<std::string_view> email;
  std::uint64_t expected_generation = 0;  // the session generation the window saw
};

// How accepting a token fails; the text shown travels beside the kind.
//   Rejected: the store refused the token as invalid, stale or near expiry ("Clerk JWT sync rejected as
//     invalid or stale").
//   ScopePreparation: the owner's earlier rows could not be adopted ("Authenticated owner scope preparation
//     failed: " and the database error's text).
//   AccountChanged: another account or session began meanwhile ("The signed-in account changed while local
//     data was prepared.").
enum class SessionFailureKind { Rejected, ScopePreparation, AccountChanged };
using SessionFailure = RoomFailure<SessionFailureKind>;
template <class T>
using SessionResult = Expected<T, SessionFailure>;

SessionResult<std::monostate> accept_session_token(const app::AppHandle& app, const SessionToken& session);

}  // namespace orlix::account
