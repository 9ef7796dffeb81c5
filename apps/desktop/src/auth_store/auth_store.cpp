/*
 * Holds the signed-in session in memory and decides which bearer token callers may use. Hosted
 * sign-in runs begin_clerk_session_sync, whose generation number must accompany the later
 * set_clerk_transport_header and set_clerk_session calls; a password session starts with
 * begin_password_session and is renewed through refresh_password_tokens. Starting a different
 * session or signing out moves the generation, so writes carrying an older one are refused. After
 * construction the state changes only inside write_section under mu_, and token_changed_ wakes the
 * threads sleeping in wait_for_token. The owner keys for local data come from the same tokens and
 * e-mail.
 */
#include "auth_store/auth_store.h"

#include <algorithm>

#include <fmt/format.h>

#include "auth_store/auth_log.h"
#include "auth_store/owner_key.h"
#include "auth_store/token_claims.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"

namespace orlix::auth {
namespace {

// Optional claims as the log lines show them: Some("text") or Some(12), else None.
std::string optional_text(const std::optional<std::string>& value) {
  // The claims come from a token whose signature is not checked here, so the text is escaped
  // before it reaches a log line.
  return value ? fmt::format("Some(\"{}\")", log::escape_untrusted(*value)) : "None";
}
std::string optional_number(const std::optional<std::int64_t>& value) {
  return value ? fmt::format("Some({})", *value) : "None";
}
std::string escaped_or_none(const std::optional<std::string>& value) {
  return value ? log::escape_untrusted(*value) : "None";
}

bool nonblank(const std::optional<std::string>& value) { return value && !text::is_blank(*value); }

// Collapses absent and blank into nullopt, so a caller stores either real text or nothing.
std::optional<std::string> trimmed_nonblank(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  const auto trimmed = text::trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

// The unnamed lock parameter is neither used nor checked: the caller must already hold mu_ for
// writing. An exception may leave the fields half changed, so the state is poisoned while the lock
// is still held and the exception goes on to the caller. A section that returns false is an
// ordinary refusal and leaves the store usable.
template <class F>
auto AuthStore::write_section(std::unique_lock<std::shared_mutex>&, F&& section) {
  try {
    return section(state_);
  } catch (...) {
    state_.poisoned = true;
    throw;
  }
}

// options.clock must not be null, as it is dereferenced at once. Both clocks are kept by reference
// and have to outlive the store.
AuthStore::AuthStore(AuthStoreOptions options)
    : transport_store_(options.credentials),
      clock_(*options.clock),
      steady_clock_(options.steady_clock != nullptr ? *options.steady_clock : time::system_steady_clock()) {
  delete_legacy_transport_cache(options.legacy_transport_cache_file);
  if (auto header = transport_store_.load()) {
    if (auto token = normalize_bearer_token(*header)) {
      // A restored header alone offers no access token: sync starts disabled, and
      // usable_access_token looks at the header only after begin_clerk_session_sync has enabled
      // it.
      state_.transport_header = "Bearer " + *token;
      log::info(kAuthTarget, "Restored the Clerk transport header from durable storage");
    }
  }
}

// The caller must hold mu_. The cached access token comes first: with a refresh token beside it,
// it is returned whatever its claims, otherwise it has to be backend-compatible at this moment.
// Failing that, the transport header's token may serve, but only while hosted sync is enabled. As
// the test depends on the clock, unchanged state can give a token now and nothing later.
std::optional<std::string> AuthStore::usable_access_token(const State& s) const {
  if (nonblank(s.access_token) && (s.refresh_token || is_backend_compatible_token(*s.access_token, clock_))) {
    return s.access_token;
  }
  if (s.clerk_session_sync_enabled && s.transport_header) {
    auto token = normalize_bearer_token(*s.transport_header);
    if (token && is_backend_compatible_token(*token, clock_)) return token;
  }
  return std::nullopt;
}

std::optional<std::string> AuthStore::get_access_token() const {
  std::shared_lock lock(mu_);
  if (state_.poisoned) return std::nullopt;
  return usable_access_token(state_);
}

// Compares the generation and reads the token under one lock hold. With two separate calls a new
// session could start in between, and its token would be taken for the old session's.
std::optional<std::string> AuthStore::get_access_token_for_generation(std::uint64_t generation) const {
  std::shared_lock lock(mu_);
  if (state_.poisoned || state_.session_generation != generation) return std::nullopt;
  return usable_access_token(state_);
}

bool AuthStore::has_cached_access_token() const { return get_access_token().has_value(); }

std::optional<std::string> AuthStore::get_cached_email() const {
  std::shared_lock lock(mu_);
  if (state_.poisoned || !nonblank(state_.cached_email)) return std::nullopt;
  return state_.cached_email;
}

std::uint64_t AuthStore::clerk_session_generation() const {
  std::shared_lock lock(mu_);
  return state_.poisoned ? kPoisonedGeneration : state_.session_generation;
}

bool AuthStore::clerk_session_sync_enabled() const {
  std::shared_lock lock(mu_);
  return !state_.poisoned && state_.clerk_session_sync_enabled;
}

std::optional<std::string> AuthStore::get_clerk_transport_header() const {
  std::shared_lock lock(mu_);
  if (state_.poisoned || !nonblank(state_.transport_header)) return std::nullopt;
  return state_.transport_header;
}

// Tests the token itself before locking, then the session's conditions under the lock: generation,
// sync enabled, session id, and last the subject and expiry against the token already held. True
// means that the session has an acceptable token, not that this one was stored, since an
// equal-or-newer one is kept.
bool AuthStore::set_clerk_session(std::string_view token_text, std::optional<std::string_view> email_text,
                                  std::uint64_t expected_generation) {
  const std::optional<std::string> email = trimmed_nonblank(email_text);
  const std::string_view trimmed = text::trim_white_space(token_text);
  const auto token = normalize_bearer_token(trimmed);
  if (!token || !is_backend_compatible_token(*token, clock_)) {
    log::warn(kAuthTarget,
              "Ignoring Clerk session token that is invalid, non-backend-compatible, or near expiry (iss={}, "
              "ttl_s={})",
              optional_text(token_issuer(trimmed)), optional_number(token_ttl_seconds(trimmed, clock_)));
    return false;
  }

  bool accepted = false;
  {
    std::unique_lock lock(mu_);
    if (state_.poisoned) return false;
    accepted = write_section(lock, [&](State& s) {
      if (s.session_generation != expected_generation) {
        log::warn(kAuthTarget, "Ignoring stale Clerk session sync expected_generation={} current_generation={}",
                  expected_generation, s.session_generation);
        return false;
      }
      if (!s.clerk_session_sync_enabled) {
        log::warn(kAuthTarget, "Ignoring Clerk session sync while logged out");
        return false;
      }
      const auto session_id = token_session_id(*token);
      if (session_id != s.authorized_session_id) {
        log::warn(kAuthTarget,
                  "Ignoring token that does not belong to the authorized Clerk session session_id={} "
                  "expected_session_id={}",
                  escaped_or_none(session_id), escaped_or_none(s.authorized_session_id));
        return false;
      }
      if (s.access_token == token && s.cached_email == email) return true;
      if (s.access_token && !s.access_token->empty()) {
        const auto current_subject = token_subject(*s.access_token);
        const auto new_subject = token_subject(*token);
        // Refuses only when both tokens name a subject and the two differ; a missing subject on
        // either side does not block the update.
        if (current_subject && new_subject && *current_subject != *new_subject) {
          log::warn(kAuthTarget,
                    "Ignoring Clerk session sync for a different active subject current_subject={} new_subject={}",
                    log::escape_untrusted(*current_subject), log::escape_untrusted(*new_subject));
          return false;
        }
        const auto current_exp = token_expiry(*s.access_token);
        const auto new_exp = token_expiry(*token);
        // Renewals can arrive out of order. A held expiry of 2000 against a new one of 1900 keeps
        // the held token, as long as it is still usable; 1900 against 2000 falls through and is
        // replaced. A missing expiry on either side also falls through. Two absent subjects
        // compare equal.
        if (current_subject == new_subject && current_exp && new_exp && *current_exp >= *new_exp &&
            is_backend_compatible_token(*s.access_token, clock_)) {
          log::debug(kAuthTarget, "Keeping equal-or-newer Clerk session token current_exp={} new_exp={}",
                     *current_exp, *new_exp);
          return true;
        }
      }
      s.access_token = *token;
      // A leftover refresh token would make usable_access_token offer this hosted token without
      // looking at its claims.
      s.refresh_token.reset();
      s.cached_email = email;
      log::info(kAuthTarget, "Stored Clerk session token in runtime cache (iss={}, ttl_s={})",
                optional_text(token_issuer(*token)), optional_number(token_ttl_seconds(*token, clock_)));
      return true;
    });
  }
  // Sent after the lock is released, so that a woken thread can take mu_ at once. It also fires
  // when nothing was replaced, which is harmless because wait_for_token looks again after a wake.
  if (accepted) token_changed_.notify_all();
  return accepted;
}

// Repeating the call for the session already authorized returns the current generation and keeps
// its tokens, so no waiter is disturbed. A different id moves the generation, say from 4 to 5, and
// drops the tokens and e-mail of the session before it.
std::optional<std::uint64_t> AuthStore::begin_clerk_session_sync(std::string_view session_id_text) {
  const auto trimmed = text::trim_white_space(session_id_text);
  if (trimmed.empty()) return std::nullopt;
  const std::string session_id(trimmed);
  std::optional<std::uint64_t> generation;
  bool changed = false;
  {
    std::unique_lock lock(mu_);
    if (state_.poisoned) return std::nullopt;
    generation = write_section(lock, [&](State& s) -> std::optional<std::uint64_t> {
      // A late request for the session just signed out must not bring it back. Only one such id is
      // remembered, and it is forgotten as soon as another session is authorized.
      if (s.logged_out_session_id == session_id) {
        log::warn(kAuthTarget, "Refusing to reopen the Clerk session invalidated by logout session_id={}",
                  log::escape_untrusted(session_id));
        return std::nullopt;
      }
      if (s.clerk_session_sync_enabled && s.authorized_session_id == session_id) return s.session_generation;
      ++s.session_generation;
      s.authorized_session_id = session_id;
      s.logged_out_session_id.reset();
      s.clerk_session_sync_enabled = true;
      s.access_token.reset();
      s.refresh_token.reset();
      s.cached_email.reset();
      changed = true;
      return s.session_generation;
    });
  }
  if (changed) token_changed_.notify_all();
  return generation;
}

// Text that normalizes to no token is treated like an absent one: the header is removed and the
// result is still true.
bool AuthStore::set_clerk_transport_header(std::optional<std::string_view> token_text,
                                           std::uint64_t expected_generation) {
  std::optional<std::string> token = token_text ? normalize_bearer_token(*token_text) : std::nullopt;
  const std::optional<std::string> header = token ? std::optional<std::string>("Bearer " + *token) : std::nullopt;
  {
    std::unique_lock lock(mu_);
    if (state_.poisoned) return false;
    const bool stored = write_section(lock, [&](State& s) {
      if (s.session_generation != expected_generation) {
        log::debug(kAuthTarget,
                   "Ignoring stale Clerk transport-header sync expected_generation={} current_generation={}",
                   expected_generation, s.session_generation);
        return false;
      }
      // Memory and durable storage change under one lock hold. Otherwise two concurrent calls
      // could leave one header in memory and the other in storage.
      s.transport_header = header;
      if (header) {
        transport_store_.save(*header);
      } else {
        transport_store_.clear();
      }
      return true;
    });
    if (!stored) return false;
  }
  // The header can serve as an access token, so waiters are woken when this one could satisfy
  // them. A removal or an unusable token offers them nothing new.
  if (token && is_backend_compatible_token(*token, clock_)) token_changed_.notify_all();
  return true;
}

// Moves the generation even when nobody is signed in. On a poisoned store the fields stay
// untouched, but the waiters are still woken.
void AuthStore::clear() {
  {
    std::unique_lock lock(mu_);
    if (!state_.poisoned) {
      try {
        write_section(lock, [&](State& s) {
          ++s.session_generation;
          // Keeps the ended id for begin_clerk_session_sync to refuse. Without an authorized id,
          // as in a password session, the access token's own session id is used; if that is
          // missing too, the id remembered earlier stays.
          if (s.authorized_session_id) {
            s.logged_out_session_id = std::move(s.authorized_session_id);
          } else if (s.access_token) {
            if (auto sid = token_session_id(*s.access_token)) s.logged_out_session_id = std::move(sid);
          }
          // Moving from an optional leaves it holding a moved-from string, so it still needs the
          // reset.
          s.authorized_session_id.reset();
          s.clerk_session_sync_enabled = false;
          s.access_token.reset();
          s.refresh_token.reset();
          s.cached_email.reset();
          s.transport_header.reset();
          transport_store_.clear();
        });
      } catch (...) {
        // The store is poisoned by now. Waiters are woken to notice it, and the lock goes first
        // because their checks take mu_.
        lock.unlock();
        token_changed_.notify_all();
        throw;
      }
    }
  }
  token_changed_.notify_all();
}

// Only the last pair is remembered. Generation 3 with key A gives true, then false when repeated;
// generation 4 with A, or 3 with key B, gives true again.
bool AuthStore::mark_account_scope_ready(std::string_view owner_key, std::uint64_t generation) {
  std::unique_lock lock(mu_);
  if (state_.poisoned) return false;
  return write_section(lock, [&](State& s) {
    auto scope = std::make_pair(generation, std::string(owner_key));
    if (s.ready_account_scope == scope) return false;
    s.ready_account_scope = std::move(scope);
    return true;
  });
}

// Every accepted call opens a new generation, even with the same tokens, so work recorded under
// the old one becomes stale. The tokens are trimmed, while the e-mail is kept as given. Sync has
// to go off here, because refresh_password_tokens and password_refresh_context_for_generation
// refuse while it is on.
std::optional<std::uint64_t> AuthStore::begin_password_session(std::string_view access_text,
                                                              std::string_view refresh_text,
                                                              std::optional<std::string_view> email) {
  const auto access_token = text::trim_white_space(access_text);
  const auto refresh_token = text::trim_white_space(refresh_text);
  if (access_token.empty() || refresh_token.empty()) return std::nullopt;
  std::optional<std::uint64_t> generation;
  {
    std::unique_lock lock(mu_);
    if (state_.poisoned) return std::nullopt;
    generation = write_section(lock, [&](State& s) {
      ++s.session_generation;
      s.authorized_session_id.reset();
      s.clerk_session_sync_enabled = false;
      s.access_token = std::string(access_token);
      s.refresh_token = std::string(refresh_token);
      s.cached_email = email ? std::optional<std::string>(*email) : std::nullopt;
      // Cleared in storage as well, or the next start would restore the hosted session's header.
      s.transport_header.reset();
      transport_store_.clear();
      return s.session_generation;
    });
  }
  token_changed_.notify_all();
  return generation;
}

// The refresh token returned here is the one to hand back to refresh_password_tokens, which
// compares it with the token held at that time.
std::optional<std::pair<std::string, std::string>> AuthStore::password_refresh_context_for_generation(
    std::uint64_t generation) const {
  std::shared_lock lock(mu_);
  const State& s = state_;
  if (s.poisoned || s.session_generation != generation || s.clerk_session_sync_enabled || !s.refresh_token) {
    return std::nullopt;
  }
  return std::pair(*s.refresh_token, s.cached_email.value_or("unknown"));
}

// Applies a renewal only to the session it was started for: same generation, sync off, and a held
// refresh token equal to the one used. refresh_text is therefore a value to compare, not a
// replacement, and the held refresh token stays. A blank e-mail keeps the cached one.
bool AuthStore::refresh_password_tokens(std::string_view access_text, std::string_view refresh_text,
                                        std::string_view email_text, std::uint64_t generation) {
  const auto access_token = text::trim_white_space(access_text);
  const auto refresh_token = text::trim_white_space(refresh_text);
  const auto email = text::trim_white_space(email_text);
  if (access_token.empty() || refresh_token.empty()) return false;
  {
    std::unique_lock lock(mu_);
    if (state_.poisoned) return false;
    const bool applied = write_section(lock, [&](State& s) {
      if (s.session_generation != generation || s.clerk_session_sync_enabled || s.refresh_token != refresh_token) {
        return false;
      }
      s.access_token = std::string(access_token);
      if (!email.empty()) s.cached_email = std::string(email);
      return true;
    });
    if (!applied) return false;
  }
  token_changed_.notify_all();
  return true;
}

// The loop behind the three public waits. `rejected` hides the token the caller already tried, and
// `generation` ends the wait when the session changes. Each round looks, registers, looks again
// and then sleeps without holding mu_. A wake says only that something may have changed, so the
// loop checks the state afresh.
std::optional<std::string> AuthStore::wait_for_token(std::optional<std::string_view> rejected,
                                                     std::optional<std::uint64_t> generation,
                                                     std::chrono::nanoseconds timeout) const {
  // Poisoning counts as a move too, since the generation then reads kPoisonedGeneration. Without a
  // requested generation this is never true.
  auto generation_moved = [&] { return generation && clerk_session_generation() != *generation; };
  auto check = [&]() -> std::optional<std::string> {
    auto token = generation ? get_access_token_for_generation(*generation) : get_access_token();
    if (token && rejected && *token == *rejected) return std::nullopt;
    return token;
  };
  // Fixed once, so repeated wakes do not lengthen the wait. With a timeout of zero the state is
  // still checked.
  const auto deadline = steady_clock_.now() + std::chrono::duration_cast<time::SteadyClock::duration>(timeout);
  if (auto token = check()) return token;
  while (steady_clock_.now() < deadline) {
    if (generation_moved()) return std::nullopt;
    // Registered before the second look, so that a change made after that look still wakes the sleep.
    auto waiter = token_changed_.register_waiter();
    if (generation_moved()) return std::nullopt;
    if (auto token = check()) return token;
    const bool reached = steady_clock_.sleep_until(deadline, waiter.wake_token());
    if (!reached && !waiter.woken()) break;  // the clock's owner is shutting down
  }
  // A last look, for a token stored just as the deadline passed.
  return check();
}

std::optional<std::string> AuthStore::wait_for_refreshed_access_token(std::string_view rejected,
                                                                      std::chrono::nanoseconds timeout) const {
  return wait_for_token(rejected, std::nullopt, timeout);
}

std::optional<std::string> AuthStore::wait_for_refreshed_access_token_for_generation(
    std::string_view rejected, std::uint64_t generation, std::chrono::nanoseconds timeout) const {
  return wait_for_token(rejected, generation, timeout);
}

std::optional<std::string> AuthStore::wait_for_access_token_for_generation(std::uint64_t generation,
                                                                           std::chrono::nanoseconds timeout) const {
  return wait_for_token(std::nullopt, generation, timeout);
}

// Tries the access token, then the transport header's token while sync is on, then the cached
// e-mail, and falls back to the signed-out key. Unlike usable_access_token it makes no
// backend-compatibility test, so a token near expiry can still name the owner of local data.
std::string AuthStore::local_owner_key() const {
  std::shared_lock lock(mu_);
  const State& s = state_;
  if (s.poisoned) return contracts::kSignedOutOwnerKey;
  if (nonblank(s.access_token)) {
    if (auto key = owner_key_from_token(*s.access_token, s.cached_email)) return *key;
  }
  if (s.clerk_session_sync_enabled && s.transport_header) {
    if (auto token = normalize_bearer_token(*s.transport_header)) {
      if (auto key = owner_key_from_token(*token, s.cached_email)) return *key;
    }
  }
  if (s.cached_email) {
    if (auto key = email_owner_key(*s.cached_email)) return *key;
  }
  return contracts::kSignedOutOwnerKey;
}

// Uses the same sources as local_owner_key but does not stop at the first hit, so data written
// under the e-mail's key is still found once a token supplies another. A poisoned store yields the
// signed-out key alone.
std::vector<std::string> AuthStore::local_owner_aliases() const {
  std::vector<std::string> aliases{contracts::kSignedOutOwnerKey};
  {
    std::shared_lock lock(mu_);
    const State& s = state_;
    if (!s.poisoned) {
      if (s.cached_email) {
        if (auto key = email_owner_key(*s.cached_email)) aliases.push_back(std::move(*key));
      }
      if (nonblank(s.access_token)) {
        if (auto key = owner_key_from_token(*s.access_token, s.cached_email)) aliases.push_back(std::move(*key));
      }
      if (s.clerk_session_sync_enabled && s.transport_header) {
        if (auto token = normalize_bearer_token(*s.transport_header)) {
          if (auto key = owner_key_from_token(*token, s.cached_email)) aliases.push_back(std::move(*key));
        }
      }
    }
  }
  // std::unique removes only neighbouring duplicates, so the sort must come first: B, A, B becomes
  // A, B.
  std::sort(aliases.begin(), aliases.end());
  aliases.erase(std::unique(aliases.begin(), aliases.end()), aliases.end());
  return aliases;
}

}  // namespace orlix::auth
