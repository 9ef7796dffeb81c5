// AuthStore, the process-wide record of who is signed in. The web front end signs in with the hosted sign-in
// service and pushes to the core the hosted session id it authorizes, its transport header and the session's
// JWT (again at every renewal); the store decides which token to keep, reads a few of its claims (without a
// signature check: the backend verifies tokens) and offers it as the access token only while it is
// backend-compatible and more than 5 s from expiry. A session generation moves at every sign-in and sign-out,
// so that long-running work can notice that the account changed underneath it. Every owner-scoped read or
// write asks the store for the owner key.
//   auto generation = store.begin_clerk_session_sync("sess_1");        // the main window authorizes a session
//   store.set_clerk_transport_header("Bearer abc", *generation);        // kept in the keyring too
//   store.set_clerk_session(jwt, "ada@example.com", *generation);       // true when now the session's token
//   auto token = store.get_access_token_for_generation(*generation);
//   store.clear();                                                     // sign-out
// A password session (an access token renewed with a refresh token, begun by begin_password_session) shares
// the fields; its access token is offered whatever its claims, and the refresh token is never offered.
//
// Threading: every member is safe from any thread. The state lock is held only for short sections that never
// wait (the keyring calls of the transport header excepted); the waits sleep on the injected monotonic clock
// without it. An exception that escapes a write section marks the state poisoned: from then on every call
// gives its fallback (nothing, false, "local:default", generation UINT64_MAX, which matches no recorded
// generation).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contracts/account_session.h"
#include "auth_store/clerk_transport_store.h"
#include "auth_store/token_changed_notifier.h"
#include "orlix/core/clock.h"
#include "orlix/core/steady_clock.h"
#include "platform/credential_store.h"

namespace orlix::auth {

inline constexpr std::uint64_t kPoisonedGeneration = UINT64_MAX;

struct AuthStoreOptions {
  // Where the transport header survives a restart; none keeps it in memory only.
  platform::CredentialStore* credentials = nullptr;
  // The legacy plain-file cache of the header, deleted unread at construction; empty: none.
  std::filesystem::path legacy_transport_cache_file;
  const time::Clock* clock = &time::system_clock();
  // The clock of the waits; null: the system's monotonic clock.
  time::SteadyClock* steady_clock = nullptr;
};

class AuthStore final : public contracts::AccountSession {
 public:
  // Deletes the legacy cache file, then restores the header from the keyring ("Bearer {}" of its normalized
  // token) and logs "Restored the Clerk transport header from durable storage".
  explicit AuthStore(AuthStoreOptions options = {});
  AuthStore(const AuthStore&) = delete;
  AuthStore& operator=(const AuthStore&) = delete;

  // Held for writing for their whole run by the commands that change the session (begin, set token, clear,
  // account deletion) so that two never interleave. The store itself never takes it.
  const std::shared_ptr<std::shared_mutex>& session_transition_lock() const { return session_transition_lock_; }
  // Held shared by a notification-scheduler tick for its whole run and exclusively by a session-token change,
  // so a new session never lands in the middle of a tick. Taken before the session-transition lock.
  const std::shared_ptr<std::shared_mutex>& account_switch_lock() const { return account_switch_lock_; }
  // Held by a password-token refresh while it stores its result, so that two refreshes cannot interleave.
  std::mutex& token_update_lock() const { return token_update_lock_; }

  std::optional<std::string> get_access_token() const;
  std::optional<std::string> get_access_token_for_generation(std::uint64_t generation) const;
  bool has_cached_access_token() const;
  std::optional<std::string> get_cached_email() const;
  std::uint64_t clerk_session_generation() const;
  bool clerk_session_sync_enabled() const;
  std::optional<std::string> get_clerk_transport_header() const;

  // Accepts the hosted session's token for the session of `expected_generation`; true when it is now (or
  // already was) the session's token. Never changes the generation.
  bool set_clerk_session(std::string_view token, std::optional<std::string_view> email,
                         std::uint64_t expected_generation);
  // Authorizes the hosted session `session_id`: its generation, or nothing for a blank id, the id that the
  // last sign-out ended, or a poisoned store.
  std::optional<std::uint64_t> begin_clerk_session_sync(std::string_view session_id);
  // Stores (and persists) "Bearer {}" of the normalized token, or removes the header when there is no
  // token; false when the generation is stale.
  bool set_clerk_transport_header(std::optional<std::string_view> token, std::uint64_t expected_generation);
  // Sign-out: generation + 1, the ended session remembered, every session field and the durable header gone.
  void clear();

  // Records that the scope of `owner_key` was prepared and announced in the session of `generation`: true the
  // first time, false when that same scope was the last one announced (its token pushed again or renewed) or
  // the store is poisoned. The work that waits for an account's scope runs once per session on this answer.
  bool mark_account_scope_ready(std::string_view owner_key, std::uint64_t generation);

  // Starts a password session: generation + 1, the hosted session's fields and header gone, the tokens and
  // e-mail kept. Its generation, or nothing for a blank token or a poisoned store.
  std::optional<std::uint64_t> begin_password_session(std::string_view access_token, std::string_view refresh_token,
                                                      std::optional<std::string_view> email);
  // (refresh token, e-mail or "unknown") of the password session of `generation`.
  std::optional<std::pair<std::string, std::string>> password_refresh_context_for_generation(
      std::uint64_t generation) const;
  bool refresh_password_tokens(std::string_view access_token, std::string_view refresh_token_used,
                               std::string_view email, std::uint64_t generation);

  // A usable token that differs from `rejected`, as soon as one exists, or nothing at the deadline. Blocks
  // the calling thread (run it on the blocking pool).
  std::optional<std::string> wait_for_refreshed_access_token(std::string_view rejected,
                                                             std::chrono::nanoseconds timeout) const;
  // As above, ending with nothing as soon as the generation moves.
  std::optional<std::string> wait_for_refreshed_access_token_for_generation(std::string_view rejected,
                                                                            std::uint64_t generation,
                                                                            std::chrono::nanoseconds timeout) const;
  // The first usable token of `generation`.
  std::optional<std::string> wait_for_access_token_for_generation(std::uint64_t generation,
                                                                  std::chrono::nanoseconds timeout) const;

  // The key under which new data is written.
  std::string local_owner_key() const override;
  // Every key of the current user's data, sorted, without duplicates, always with "local:default".
  std::vector<std::string> local_owner_aliases() const;
  std::uint64_t session_generation() const override { return clerk_session_generation(); }

 private:
  struct State {
    std::optional<std::string> access_token;
    std::optional<std::string> refresh_token;
    std::optional<std::string> cached_email;
    std::optional<std::string> transport_header;
    std::optional<std::string> authorized_session_id;
    std::optional<std::string> logged_out_session_id;
    std::uint64_t session_generation = 0;
    bool clerk_session_sync_enabled = false;
    bool poisoned = false;
    // The last scope announced: its session generation and owner key.
    std::optional<std::pair<std::uint64_t, std::string>> ready_account_scope;
  };

  std::optional<std::string> usable_access_token(const State& s) const;
  std::optional<std::string> wait_for_token(std::optional<std::string_view> rejected,
                                            std::optional<std::uint64_t> generation,
                                            std::chrono::nanoseconds timeout) const;
  // Runs `section` under the write lock; an exception leaving it poisons the state and propagates.
  template <class F>
  auto write_section(std::unique_lock<std::shared_mutex>& lock, F&& section);

  const std::shared_ptr<std::shared_mutex> session_transition_lock_ = std::make_shared<std::shared_mutex>();
  const std::shared_ptr<std::shared_mutex> account_switch_lock_ = std::make_shared<std::shared_mutex>();
  mutable std::mutex token_update_lock_;
  const ClerkTransportStore transport_store_;
  const time::Clock& clock_;
  time::SteadyClock& steady_clock_;

  mutable std::shared_mutex mu_;
  State state_;  // guarded by mu_
  mutable TokenChangedNotifier token_changed_;
};

}  // namespace orlix::auth
