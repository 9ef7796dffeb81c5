// The signed-in account as the front end's operations see it: bound to the session generation the front end
// saw, and which refusal answers first once nobody is signed in.
#include "sync/engine/session_account.h"

#include <gtest/gtest.h>

#include "auth_store/auth_store.h"
#include "sync/sync_engine_fixture.h"

namespace orlix::sync::testing {
namespace {

template <class T>
std::string session_outcome(const engine::EngineResult<T>& result) {
  return result ? "passes" : std::string(result.error().code());
}

class SessionAccountTest : public SyncEngineTest {};

TEST_F(SessionAccountTest, TheGenerationMustBeTheOneTheFrontEndSaw) {
  EXPECT_EQ(session_outcome(engine::ensure_session_generation(state(), 1)), "passes");
  EXPECT_EQ(session_outcome(engine::ensure_session_generation(state(), 0)), "account_changed");
  EXPECT_EQ(session_outcome(engine::ensure_session_generation(state(), 2)), "account_changed");

  for (auto* read : {&engine::signed_in_sync_account, &engine::session_sync_account}) {
    auto account = read(state(), 1);
    ASSERT_TRUE(account) << account.error().code();
    EXPECT_EQ(account->owner_key, kOwner);
    EXPECT_EQ(account->db, state().db());
    EXPECT_EQ(account->session_generation, 1u);
    EXPECT_EQ(session_outcome(read(state(), 2)), "account_changed");
  }
}

// A sign-out moves the generation. Reading the account alone says nobody is signed in whatever the caller
// saw; the session-bound read first tells a screen shown before the sign-out that it is out of date.
TEST_F(SessionAccountTest, AfterASignOutTheStaleGenerationDecidesWhichRefusalComesFirst) {
  ASSERT_EQ(app_->call("clear_clerk_token", "{}"), "ok:null");
  const auto generation = state().auth_store()->clerk_session_generation();
  ASSERT_NE(generation, 1u);
  EXPECT_EQ(session_outcome(engine::signed_in_sync_account(state(), generation)), "not_authenticated");
  EXPECT_EQ(session_outcome(engine::signed_in_sync_account(state(), 1)), "not_authenticated");
  EXPECT_EQ(session_outcome(engine::session_sync_account(state(), generation)), "not_authenticated");
  EXPECT_EQ(session_outcome(engine::session_sync_account(state(), 1)), "account_changed");
}

}  // namespace
}  // namespace orlix::sync::testing
