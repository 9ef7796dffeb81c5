/*
 * Checks how the store takes in, hands out and forgets access tokens, the transport header and the
 * account owner key. A session is begun first and yields a generation number; token and header
 * pushes and the generation-bound reads and waits pass that number back, so work started for an
 * earlier session is turned down. The fixture supplies a wall clock for token expiry, a
 * hand-driven steady clock for timed waits and an in-memory credential store that can outlive one
 * store object. Log capture shows what a push did where its return value alone does not tell. The
 * later tests cover waiting threads, a store broken by an exception, and sessions renewed with a
 * refresh token.
 */
#include "auth_store/auth_store.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "app/testing/log_capture.h"
#include "auth_store/test_jwt.h"
#include "auth_store/token_claims.h"
#include "orlix/core/testing/manual_steady_clock.h"
#include "platform/testing/fake_credential_store.h"
#include "test_support.h"

namespace orlix::auth {
namespace {

using app::testing::LogCapture;
using platform::testing::FakeCredentialStore;
using testing::jwt;
using testing::kNow;
using testing::kRs256Header;
using testing::session_token;

// Matched as a prefix, so a count of these lines tells how often a token was really stored, while
// a push that returns true may have stored nothing.
constexpr std::string_view kStoredInfo = "Stored Clerk session token in runtime cache";

// The store gets raw pointers to the clocks and the credential store. It is declared last, so it
// is destroyed before the objects it points to.
class AuthStoreTest : public ::testing::Test {
 protected:
  // Each call replaces the previous store, so a reference from an earlier call must not be used
  // afterwards. The credentials and both clocks carry over, which lets a test place an entry
  // before the store exists.
  AuthStore& make_store() {
    store_ = std::make_unique<AuthStore>(
        AuthStoreOptions{.credentials = &credentials_, .clock = &clock_, .steady_clock = &steady_});
    return *store_;
  }

  time::testing::ManualClock clock_ = testing::clock_at_now();
  // Moves only when a test advances it, so a wait ends either by a notification or by an explicit
  // advance, not by real time passing.
  time::testing::ManualSteadyClock steady_;
  FakeCredentialStore credentials_;
  std::unique_ptr<AuthStore> store_;
};

// The rows built by hand expire 60 seconds from now, well above the limit, so their header alone
// decides the refusal. The limit lies between the two ttl rows: 5 seconds left is refused, 6 is
// accepted. The second row shows that a "Bearer " prefix and surrounding blanks do not make a
// token invalid.
TEST_F(AuthStoreTest, SetClerkSessionTable) {
  const auto token = session_token("user_1", "sess_1");
  const struct {
    const char* name;
    std::string token;
    bool accepted;
  } refused_or_accepted[] = {
      {"backend-compatible", token, true},
      {"with the prefix and blanks", "  Bearer " + token + " ", true},
      {"rs256 in lower case", jwt(R"({"alg":"rs256","kid":"k"})", R"({"sub":"user_1","sid":"sess_1","exp":)" + std::to_string(kNow + 60) + "}"), false},
      {"no kid", jwt(R"({"alg":"RS256"})", R"({"sub":"user_1","sid":"sess_1","exp":)" + std::to_string(kNow + 60) + "}"), false},
      {"blank kid", jwt(R"({"alg":"RS256","kid":""})", R"({"sub":"user_1","sid":"sess_1","exp":)" + std::to_string(kNow + 60) + "}"), false},
      {"ttl 5", session_token("user_1", "sess_1", 5), false},
      {"ttl 6", session_token("user_1", "sess_1", 6), true},
      {"two segments", token.substr(0, token.rfind('.')), false},
      {"four segments", token + ".x", false},
  };
  for (const auto& c : refused_or_accepted) {
    SCOPED_TRACE(c.name);
    // A new store per row, so that a token accepted by one row cannot influence the next one.
    AuthStore& store = make_store();
    const auto generation = store.begin_clerk_session_sync("sess_1");
    ASSERT_TRUE(generation);
    LogCapture logs;
    EXPECT_EQ(store.set_clerk_session(c.token, "ada@example.com", *generation), c.accepted);
    EXPECT_EQ(store.has_cached_access_token(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(logs.count_starting_with("Ignoring Clerk session token that is invalid"), 1u);
    }
  }
}

// The log line must give enough to diagnose a refusal without exposing the credential. A readable
// token with 3 seconds left yields its issuer and ttl_s=Some(3); text that cannot be parsed yields
// None for both.
TEST_F(AuthStoreTest, TheRefusalLogNamesIssuerAndTtlWithoutTheToken) {
  AuthStore& store = make_store();
  const auto generation = *store.begin_clerk_session_sync("sess_1");
  LogCapture logs;
  EXPECT_FALSE(store.set_clerk_session(session_token("u", "sess_1", 3), std::nullopt, generation));
  EXPECT_TRUE(logs.has("Ignoring Clerk session token that is invalid, non-backend-compatible, or near expiry "
                       "(iss=Some(\"https://clerk.example\"), ttl_s=Some(3))"));
  EXPECT_FALSE(store.set_clerk_session("garbage", std::nullopt, generation));
  EXPECT_TRUE(logs.has("Ignoring Clerk session token that is invalid, non-backend-compatible, or near expiry "
                       "(iss=None, ttl_s=None)"));
}

TEST_F(AuthStoreTest, SamePushTwiceLogsOnceAndAnOlderTokenKeepsTheStoredOne) {
  AuthStore& store = make_store();
  const auto generation = *store.begin_clerk_session_sync("sess_1");
  const auto newer = session_token("user_1", "sess_1", 3600);
  const auto older = session_token("user_1", "sess_1", 1800);
  LogCapture logs;
  EXPECT_TRUE(store.set_clerk_session(newer, "ada@example.com", generation));
  // The e-mail is compared without its surrounding blanks, so this push equals the first: it
  // succeeds, but the stored line is not logged again.
  EXPECT_TRUE(store.set_clerk_session(newer, " ada@example.com ", generation));
  EXPECT_EQ(logs.count_starting_with(kStoredInfo), 1u);

  // True here means the push was valid, not that it was stored: the token has 1800 seconds left
  // against the cached 3600, so the cached one stays.
  EXPECT_TRUE(store.set_clerk_session(older, "ada@example.com", generation));
  EXPECT_EQ(store.get_access_token(), newer);
  EXPECT_EQ(logs.count_starting_with(kStoredInfo), 1u);

  const auto later = session_token("user_1", "sess_1", 7200);
  // A token that lives longer (7200 against 3600) replaces the cached one together with its
  // e-mail; pushing no e-mail therefore clears the earlier address.
  EXPECT_TRUE(store.set_clerk_session(later, std::nullopt, generation));
  EXPECT_EQ(store.get_access_token(), later);
  EXPECT_EQ(store.get_cached_email(), std::nullopt);
  EXPECT_EQ(logs.count_starting_with(kStoredInfo), 2u);
}

TEST_F(AuthStoreTest, RefusesAForeignSessionAnotherSubjectAStaleGenerationAndSignedOut) {
  AuthStore& store = make_store();
  // Generation 0 is the current one of a new store, so the number matches and the refusal comes
  // from no session having been begun.
  EXPECT_FALSE(store.set_clerk_session(session_token("user_1", "sess_1"), std::nullopt, 0));  // signed out
  const auto generation = *store.begin_clerk_session_sync("sess_1");
  // The refused tokens for another session here and another subject below carry a long lifetime of
  // 9999 seconds, so their expiry cannot be what turns them down.
  EXPECT_FALSE(store.set_clerk_session(session_token("user_1", "sess_2", 9999), std::nullopt, generation));
  EXPECT_FALSE(store.set_clerk_session(session_token("user_1", "sess_1"), std::nullopt, generation + 1));
  EXPECT_TRUE(store.set_clerk_session(session_token("user_1", "sess_1"), std::nullopt, generation));
  EXPECT_FALSE(store.set_clerk_session(session_token("user_2", "sess_1", 9999), std::nullopt, generation));
  EXPECT_EQ(token_subject(*store.get_access_token()), "user_1");
}

// Follows the generation through a whole sequence: a blank id leaves it at 0, sess_1 makes it 1,
// repeating sess_1 keeps 1, sess_2 makes it 2, clear makes it 3, the refused sess_2 keeps 3,
// sess_3 makes it 4 and sess_2 then makes it 5.
TEST_F(AuthStoreTest, BeginClearBeginSequences) {
  AuthStore& store = make_store();
  EXPECT_EQ(store.begin_clerk_session_sync("  "), std::nullopt);
  EXPECT_EQ(store.clerk_session_generation(), 0u);

  const auto g1 = *store.begin_clerk_session_sync("sess_1");
  EXPECT_EQ(g1, 1u);
  ASSERT_TRUE(store.set_clerk_transport_header("Bearer header-token", g1));
  ASSERT_TRUE(store.set_clerk_session(session_token("user_1", "sess_1"), std::nullopt, g1));
  // The same id again: same generation, token kept.
  EXPECT_EQ(store.begin_clerk_session_sync(" sess_1 "), g1);
  EXPECT_TRUE(store.has_cached_access_token());
  // Another id: a new generation, the token dropped, the header kept.
  const auto g2 = *store.begin_clerk_session_sync("sess_2");
  EXPECT_EQ(g2, 2u);
  // The generation asked for is the current one, so the empty answer proves that the token of
  // sess_1 was dropped and not merely hidden by a mismatch.
  EXPECT_FALSE(store.get_access_token_for_generation(g2));
  EXPECT_EQ(store.get_clerk_transport_header(), "Bearer header-token");

  // Ending the session moves the generation as well, so holders of g2 become outdated at once, and
  // the header goes from memory and from the credential store.
  store.clear();
  EXPECT_EQ(store.clerk_session_generation(), 3u);
  EXPECT_FALSE(store.clerk_session_sync_enabled());
  EXPECT_EQ(store.get_clerk_transport_header(), std::nullopt);
  EXPECT_EQ(credentials_.peek(kClerkTransportService, kClerkTransportAccount), std::nullopt);
  // The ended session cannot come back; another can, and then the first one again.
  EXPECT_EQ(store.begin_clerk_session_sync("sess_2"), std::nullopt);
  EXPECT_EQ(store.begin_clerk_session_sync("sess_3"), 4u);
  // Only the session ended last is barred, and beginning sess_3 lifted that bar.
  EXPECT_EQ(store.begin_clerk_session_sync("sess_2"), 5u);
}

TEST_F(AuthStoreTest, TransportHeaderIsPersistedNormalizedAndWithdrawn) {
  AuthStore& store = make_store();
  const auto g = *store.begin_clerk_session_sync("sess_1");
  // A header push is bound to the generation just like a token push.
  EXPECT_FALSE(store.set_clerk_transport_header("abc", g + 1));
  // The blanks are trimmed and the missing prefix is added before saving, so memory and the
  // credential store hold the same "Bearer abc".
  EXPECT_TRUE(store.set_clerk_transport_header("  abc ", g));
  EXPECT_EQ(store.get_clerk_transport_header(), "Bearer abc");
  EXPECT_EQ(credentials_.peek(kClerkTransportService, kClerkTransportAccount), "Bearer abc");
  // Passing no header withdraws it, which must also delete the saved entry, or the next store
  // would restore it.
  EXPECT_TRUE(store.set_clerk_transport_header(std::nullopt, g));
  EXPECT_EQ(store.get_clerk_transport_header(), std::nullopt);
  EXPECT_EQ(credentials_.peek(kClerkTransportService, kClerkTransportAccount), std::nullopt);
}

TEST_F(AuthStoreTest, HeaderTokenIsUsableOnlyWhileTheSessionIsSynced) {
  const auto token = session_token("user_1", "sess_1");
  // Has to be in place before the store is made, because the header is restored during
  // construction; the log capture is started earlier for the same reason.
  credentials_.put(kClerkTransportService, kClerkTransportAccount, " " + token + " ");  // no "Bearer "
  LogCapture logs;
  AuthStore& store = make_store();
  EXPECT_TRUE(logs.has("Restored the Clerk transport header from durable storage"));
  EXPECT_EQ(store.get_clerk_transport_header(), "Bearer " + token);
  EXPECT_FALSE(store.has_cached_access_token());
  EXPECT_EQ(store.local_owner_key(), "local:default");
  // The restored header already holds the token, but it counts as an access token and names an
  // owner only once a session is begun, here the one named in the token.
  store.begin_clerk_session_sync("sess_1");
  EXPECT_EQ(store.get_access_token(), token);
  EXPECT_EQ(store.local_owner_key(), "auth:https://clerk.example:user_1");
}

// A blank saved entry counts as no header. The old cache file is removed without its content being
// adopted: "Bearer from-file" does not turn up as the header.
TEST_F(AuthStoreTest, RestoreIgnoresBlankAndFailingKeyringsAndDeletesTheLegacyFile) {
  orlix::testing::TempDir dir;
  const auto legacy = dir.path() / "clerk-transport-cache";
  { std::ofstream(legacy) << "Bearer from-file"; }
  credentials_.put(kClerkTransportService, kClerkTransportAccount, "  \t");
  AuthStore blank({.credentials = &credentials_, .legacy_transport_cache_file = legacy, .clock = &clock_});
  EXPECT_EQ(blank.get_clerk_transport_header(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(legacy));

  credentials_.set_failing(true);
  LogCapture logs;
  // A credential store that reports errors must not stop construction; the store starts without a
  // header and logs the cause.
  AuthStore failing({.credentials = &credentials_, .clock = &clock_});
  EXPECT_EQ(failing.get_clerk_transport_header(), std::nullopt);
  EXPECT_TRUE(logs.has("Clerk transport header could not be read from the Keychain "
                       "error=External service error: keyring unavailable"));
}

TEST_F(AuthStoreTest, OwnerKeyTable) {
  const struct {
    const char* name;
    std::optional<std::string> token;
    std::optional<std::string> email;
    std::string key;
    std::vector<std::string> aliases;
  } cases[] = {
      {"nobody", std::nullopt, std::nullopt, "local:default", {"local:default"}},
      {"token", session_token("user_1", "s"), std::nullopt, "auth:https://clerk.example:user_1",
       {"auth:https://clerk.example:user_1", "local:default"}},
      {"token and e-mail", session_token("user_1", "s"), "  Ada.É@Example.COM ",
       "auth:https://clerk.example:user_1",
       {"auth:https://clerk.example:user_1", "email:ada.É@example.com", "local:default"}},
      {"no iss", jwt(kRs256Header, R"({"sub":"user_1","sid":"s","exp":)" + std::to_string(kNow + 60) + "}"),
       std::nullopt, "auth:unknown:user_1", {"auth:unknown:user_1", "local:default"}},
      {"no sub", jwt(kRs256Header, R"({"iss":"i","sid":"s","exp":)" + std::to_string(kNow + 60) + "}"),
       "Ada@Example.com", "email:ada@example.com", {"email:ada@example.com", "local:default"}},
      {"issuer with a colon", session_token("u", "s", 60, "urn:a:b"), std::nullopt, "auth:urn:a:b:u",
       {"auth:urn:a:b:u", "local:default"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AuthStore& store = make_store();
    const auto g = *store.begin_clerk_session_sync("s");
    // Without a token nothing is pushed, so the first row shows that a begun session alone does
    // not name an owner.
    if (c.token) {
      ASSERT_TRUE(store.set_clerk_session(*c.token, c.email, g));
    }
    EXPECT_EQ(store.local_owner_key(), c.key);
    EXPECT_EQ(store.local_owner_aliases(), c.aliases);
  }
}

// The account scope is ready once per session and owner: the same pair again is no news, another owner or
// another session's generation is.
TEST_F(AuthStoreTest, AnAccountScopeIsReadyOncePerSessionAndOwner) {
  AuthStore& store = make_store();
  const std::string account = "auth:https://clerk.example:user_1";
  EXPECT_TRUE(store.mark_account_scope_ready(account, 1));
  EXPECT_FALSE(store.mark_account_scope_ready(account, 1));
  EXPECT_TRUE(store.mark_account_scope_ready("email:ada@example.com", 1));
  // Only the latest pair is remembered: the e-mail owner displaced this account, so the same
  // account and generation are news again.
  EXPECT_TRUE(store.mark_account_scope_ready(account, 1));
  // The store itself is still at generation 0, so the number is compared with the remembered pair
  // and not with the store's own generation.
  EXPECT_TRUE(store.mark_account_scope_ready(account, 3));
  EXPECT_FALSE(store.mark_account_scope_ready(account, 3));
}

TEST_F(AuthStoreTest, AnExpiredTokenStillNamesItsOwnerAndClearForgetsIt) {
  AuthStore& store = make_store();
  const auto g = *store.begin_clerk_session_sync("s");
  ASSERT_TRUE(store.set_clerk_session(session_token("user_1", "s", 60), std::nullopt, g));
  // Moves the wall clock far past the 60 seconds of the token. It can no longer be used for
  // access, yet local data must stay with the same owner until the session is cleared.
  clock_.advance(std::chrono::hours(2));
  EXPECT_FALSE(store.has_cached_access_token());
  EXPECT_EQ(store.local_owner_key(), "auth:https://clerk.example:user_1");
  store.clear();
  EXPECT_EQ(store.local_owner_key(), "local:default");
  EXPECT_EQ(store.local_owner_aliases(), std::vector<std::string>{"local:default"});
}

TEST_F(AuthStoreTest, GenerationBoundWaitEndsWhenTheGenerationMoves) {
  AuthStore& store = make_store();
  const auto g = *store.begin_clerk_session_sync("s");
  // The async policy forces a separate thread. A deferred call would start only at get(), and the
  // wait for a sleeper below would never end.
  auto waited = std::async(std::launch::async, [&] {
    return store.wait_for_access_token_for_generation(g, std::chrono::seconds(5));
  });
  // Clearing before the thread sleeps could let it leave at its first check, and the wake-up would
  // go untested.
  steady_.wait_for_sleepers(1);
  store.clear();  // the clock never moves: only the generation change can end the wait
  EXPECT_EQ(waited.get(), std::nullopt);
}

TEST_F(AuthStoreTest, WaitReturnsTheTokenPushedWhileItSleepsAndNothingAtTheDeadline) {
  AuthStore& store = make_store();
  const auto g = *store.begin_clerk_session_sync("s");
  const auto token = session_token("user_1", "s");
  auto waited = std::async(std::launch::async, [&] {
    // The first argument is the token the caller no longer accepts; the wait ends with a cached
    // token that differs from it.
    return store.wait_for_refreshed_access_token_for_generation("old", g, std::chrono::seconds(5));
  });
  steady_.wait_for_sleepers(1);
  ASSERT_TRUE(store.set_clerk_session(token, std::nullopt, g));
  EXPECT_EQ(waited.get(), token);

  // The same token is the rejected one: nothing new arrives, the deadline ends the wait.
  auto timed_out = std::async(std::launch::async, [&] {
    return store.wait_for_refreshed_access_token(token, std::chrono::seconds(1));
  });
  // The sleeper must be there before the clock advances: a deadline worked out after the advance
  // would lie one second further on and never be reached.
  steady_.wait_for_sleepers(1);
  steady_.advance(std::chrono::seconds(1));
  EXPECT_EQ(timed_out.get(), std::nullopt);
}

TEST(TokenChangedNotifier, ANotificationBeforeTheSleepIsNotLost) {
  TokenChangedNotifier notifier;
  time::testing::ManualSteadyClock clock;
  // Registering comes before the check for a token, so that a change falling between that check
  // and the sleep is kept for this waiter.
  auto waiter = notifier.register_waiter();
  notifier.notify_all();  // between the waiter's check and its sleep
  // The clock never moves, so only the kept notification can end this sleep.
  EXPECT_FALSE(clock.sleep_until(clock.now() + std::chrono::hours(1), waiter.wake_token()));
  EXPECT_TRUE(waiter.woken());
  // A waiter registered after the notification is not woken by it.
  auto later = notifier.register_waiter();
  EXPECT_FALSE(later.woken());
}

// A keyring whose save throws, to poison the store in the middle of a write section.
class ThrowingCredentialStore : public FakeCredentialStore {
 public:
  // Throws instead of returning an error status, so the exception leaves the store's write
  // halfway; the other operations stay those of the fake.
  Status save(std::string_view, std::string_view, std::string_view) override { throw std::runtime_error("boom"); }
};

// The session and token are set up before the failure, so the empty answers afterwards come from
// the poisoning and not from a store that never held anything. Reads give empty values, writes and
// begins are refused, and the first exception itself reaches the caller.
TEST_F(AuthStoreTest, APoisonedStoreGivesItsFallbacks) {
  ThrowingCredentialStore throwing;
  AuthStore store({.credentials = &throwing, .clock = &clock_, .steady_clock = &steady_});
  const auto g = *store.begin_clerk_session_sync("s");
  ASSERT_TRUE(store.set_clerk_session(session_token("user_1", "s"), "a@b.c", g));
  EXPECT_THROW(store.set_clerk_transport_header("abc", g), std::runtime_error);

  // The largest value stands in for the generation, so it does not equal the g handed out earlier.
  EXPECT_EQ(store.clerk_session_generation(), UINT64_MAX);
  EXPECT_EQ(store.get_access_token(), std::nullopt);
  EXPECT_EQ(store.get_access_token_for_generation(g), std::nullopt);
  EXPECT_FALSE(store.has_cached_access_token());
  EXPECT_EQ(store.get_cached_email(), std::nullopt);
  EXPECT_EQ(store.get_clerk_transport_header(), std::nullopt);
  EXPECT_FALSE(store.clerk_session_sync_enabled());
  EXPECT_FALSE(store.set_clerk_session(session_token("user_1", "s"), std::nullopt, g));
  EXPECT_FALSE(store.set_clerk_transport_header("abc", g));
  EXPECT_EQ(store.begin_clerk_session_sync("t"), std::nullopt);
  EXPECT_FALSE(store.refresh_password_tokens("a", "r", "", g));
  EXPECT_EQ(store.password_refresh_context_for_generation(g), std::nullopt);
  EXPECT_EQ(store.local_owner_key(), "local:default");
  EXPECT_EQ(store.local_owner_aliases(), std::vector<std::string>{"local:default"});
  EXPECT_FALSE(store.mark_account_scope_ready("auth:https://clerk.example:user_1", g));
  store.clear();  // changes nothing
  EXPECT_EQ(store.clerk_session_generation(), UINT64_MAX);
  // Runs on the test's own thread while nobody advances the steady clock, so it has to return
  // without sleeping or the test would hang.
  EXPECT_EQ(store.wait_for_access_token_for_generation(g, std::chrono::seconds(1)), std::nullopt);
}

TEST_F(AuthStoreTest, PasswordSessionOperationsAnswerNothingWithoutARefreshToken) {
  AuthStore& store = make_store();
  store.clear();
  // Taken after the clear, so the generation is current and the refusals below come from the
  // absence of a password session.
  const auto g = store.clerk_session_generation();
  EXPECT_EQ(store.password_refresh_context_for_generation(g), std::nullopt);
  EXPECT_FALSE(store.refresh_password_tokens("access", "refresh", "a@b.c", g));
  EXPECT_FALSE(store.refresh_password_tokens(" ", "refresh", "", g));
}

// A password session replaces a hosted one and renews only with the refresh token it was begun with.
TEST_F(AuthStoreTest, APasswordSessionRenewsWithItsOwnRefreshToken) {
  AuthStore& store = make_store();
  const auto hosted = store.begin_clerk_session_sync("sess_1");
  ASSERT_TRUE(hosted);
  // A blank access token is refused and uses up no generation, as the next begin still gets the
  // number right after the hosted one.
  EXPECT_EQ(store.begin_password_session(" ", "refresh", std::nullopt), std::nullopt);
  // The access token need not be a JWT here, unlike the tokens pushed for a hosted session.
  const auto g = store.begin_password_session("opaque-access", "refresh-1", "ada@example.com");
  ASSERT_TRUE(g);
  EXPECT_EQ(*g, *hosted + 1);
  EXPECT_FALSE(store.clerk_session_sync_enabled());
  EXPECT_EQ(store.get_access_token_for_generation(*g), "opaque-access");
  EXPECT_EQ(store.password_refresh_context_for_generation(*g),
            std::make_pair(std::string("refresh-1"), std::string("ada@example.com")));
  // The refresh token must equal the one the session holds, so a late answer to an older refresh
  // cannot overwrite the current access token.
  EXPECT_FALSE(store.refresh_password_tokens("renewed", "refresh-0", "", *g));
  EXPECT_TRUE(store.refresh_password_tokens("renewed", "refresh-1", "", *g));
  EXPECT_EQ(store.get_access_token(), "renewed");
  store.clear();
  EXPECT_EQ(store.password_refresh_context_for_generation(*g), std::nullopt);
  EXPECT_EQ(store.get_access_token(), std::nullopt);
}

}  // namespace
}  // namespace orlix::auth
