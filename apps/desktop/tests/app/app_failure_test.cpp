// The application core's own refusals: each carries the kind its callers act on, its text is the one the
// window has always received, and a lower layer's error travels with it whole.
#include "app/app_failure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/account_deletion.h"
#include "app/privacy_settings.h"
#include "auth_store/auth_store.h"
#include "auth_store/test_jwt.h"
#include "support/fake_backend.h"
#include "support/test_app.h"
#include "test_support.h"

namespace orlix::app {
namespace {

using Kind = AppFailureKind;
using orlix::testing::TestApp;

// Turns a result into the failure it holds, or into nothing on success, so that results of
// different value types fit one table. A call that wrongly succeeds then shows up as a missing
// failure in expect_refusals.
template <class T>
std::optional<AppFailure> refusal_of(const AppResult<T>& result) {
  if (result) return std::nullopt;
  return result.error();
}

// One row of a table: an outcome already obtained and what it should be. The calls run while the
// list is built, in row order, before the first row is checked.
struct Refusal {
  const char* name;
  std::optional<AppFailure> failure;
  Kind kind;
  std::string text;
};

void expect_refusals(const std::vector<Refusal>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lines below read the optional, so a row without a failure has to stop here. The
    // assertion leaves only this helper: later rows go unchecked, but the calling test goes on.
    ASSERT_TRUE(c.failure) << "refused";
    EXPECT_EQ(c.failure->kind(), c.kind);
    EXPECT_EQ(c.failure->text(), c.text);
  }
}

TEST(AppFailures, TheAgentConfigurationsRefusals) {
  TestApp unstored([](AppStateDeps& deps) { deps.storage_layout = std::nullopt; });
  TestApp blocked;
  const auto path = blocked.layout().agent_config_file;
  // Puts a folder where the configuration file belongs, with a child inside so that it is not
  // empty. On Linux, opening a folder for writing fails with error 21, the number in the expected
  // text.
  std::filesystem::create_directories(path / "in-the-way");
  const std::string in_the_way = "Failed to write config to " + path.string() + ": Is a directory (os error 21)";
  const AgentServices& no_layout = unstored.handle.state->agent();
  const AgentServices& folder = blocked.handle.state->agent();
  const PrivacySettingsChange offline{.offline_only = true};

  // Both outcomes are kept in variables because their causes are examined after the table has been
  // checked.
  const auto saved_over_folder = refusal_of(folder.persist_config(folder.config_copy()));
  const auto changed_over_folder = refusal_of(change_privacy_settings(*blocked.handle.state, offline));
  // A privacy change ends in the same save, so its text is the save's own text behind "Failed to
  // save config: " and its kind stays that of the save.
  expect_refusals({
      {"a save without a layout", refusal_of(no_layout.persist_config(no_layout.config_copy())), Kind::NoStorage,
       "Storage layout not initialized"},
      {"the logs without a layout", refusal_of(no_layout.lifecycle_manager(30)), Kind::NoStorage,
       "Storage layout not initialized"},
      {"the configured logs without a layout", refusal_of(no_layout.configured_lifecycle_manager()),
       Kind::NoStorage, "Storage layout not initialized"},
      {"a privacy change without a layout", refusal_of(change_privacy_settings(*unstored.handle.state, offline)),
       Kind::NoStorage, "Failed to save config: Storage layout not initialized"},
      {"a save over a folder", saved_over_folder, Kind::Config, in_the_way},
      {"a privacy change over a folder", changed_over_folder, Kind::Config, "Failed to save config: " + in_the_way},
  });
  // Guards the dereferences below, since a failed assertion inside expect_refusals does not end
  // this test.
  ASSERT_TRUE(saved_over_folder && changed_over_folder);
  // Kind and text could match even if the original error had been dropped; finding the cause by
  // its type shows that it is still there.
  EXPECT_NE(saved_over_folder->cause_as<agent::ConfigError>(), nullptr);
  EXPECT_NE(changed_over_folder->cause_as<agent::ConfigError>(), nullptr) << "the lead keeps the cause";
}

// A hosted session signed in against the fake backend, whose deletion route each case scripts.
class AccountDeletionRefusals : public ::testing::Test {
 protected:
  // Order matters: the first command opens generation 1 for the session, and the second hands over
  // a token for that same session and expects that generation.
  void sign_in() {
    ASSERT_EQ(app_.call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
    ASSERT_EQ(app_.call("set_clerk_token", R"({"token":")" + auth::testing::session_token("user_1", "sess_1") +
                                               R"(","email":null,"expectedGeneration":1})"),
              "ok:null");
  }
  // Scripts one reply, when given, and asks for the deletion. Cases without a reply expect a
  // refusal that does not depend on the backend's answer. The default generation is the one
  // sign_in opens.
  std::optional<AppFailure> deletion(std::optional<net::testing::TestHttpReply> reply,
                                     std::uint64_t generation = 1) {
    if (reply) backend_.script("DELETE", "/api/account", {*reply});
    return refusal_of(delete_cloud_account(app_.handle, generation, {}));
  }

  // The order of these members matters. They are built from top to bottom, so the backend has its
  // address before the variable is set, and the app starts with the variable and the clock in
  // place. They are destroyed the other way round, so the app goes before what it uses.
  orlix::testing::FakeBackend backend_;
  orlix::testing::ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
  time::testing::ManualClock clock_ = auth::testing::clock_at_now();
  TestApp app_{[this](AppStateDeps& deps) { deps.clock = &clock_; }};
};

TEST_F(AccountDeletionRefusals, EachRefusalHasItsKindAndItsText) {
  // Runs before sign_in and passes the store's current generation, so the missing sign-in is the
  // ground for refusal and not a stale number.
  EXPECT_EQ(deletion(std::nullopt, app_.handle.state->auth_store()->clerk_session_generation()),
            AppFailure(Kind::NotSignedIn, "You must be signed in to delete your account."));
  sign_in();
  // Kept out of the table because its text is compared with the cause's own message, not with a
  // fixed string.
  const auto garbled = deletion(net::testing::TestHttpReply{.status = 200, .body = "not json"});
  // The rows run one after another against the same session, so a refusal must leave it usable for
  // the next row. Generation 0 is stale because the session is at 1. The 403 text repeats the
  // reply's body, while the 401 text leaves it out.
  expect_refusals({
      {"a stale generation", deletion(std::nullopt, 0), Kind::AccountChanged, "account_changed"},
      {"a refusal with a body", deletion(net::testing::TestHttpReply{.status = 403, .body = "not yours"}),
       Kind::Refused, "Account deletion failed (403 Forbidden): not yours"},
      {"a refused token", deletion(net::testing::TestHttpReply{.status = 401, .body = "invalid token"}),
       Kind::Refused, "Account deletion failed (401 Unauthorized)"},
      {"a missing key", deletion(net::testing::TestHttpReply{.status = 200, .body = R"({"deleted":true})"}),
       Kind::InvalidReply, "Invalid account deletion response: missing field `local_data_retained`"},
      {"not an object", deletion(net::testing::TestHttpReply{.status = 200, .body = "[true]"}), Kind::InvalidReply,
       "Invalid account deletion response: expected an object"},
      {"not a boolean",
       deletion(net::testing::TestHttpReply{.status = 200, .body = R"({"deleted":1,"local_data_retained":true})"}),
       Kind::InvalidReply, "Invalid account deletion response: invalid type for `deleted`: expected a boolean"},
  });
  ASSERT_TRUE(garbled);
  EXPECT_EQ(garbled->kind(), Kind::InvalidReply);
  ASSERT_NE(garbled->cause(), nullptr) << "the parser's error travels on whole";
  EXPECT_EQ(garbled->text(), "Invalid account deletion response: " + garbled->cause()->to_string());
  EXPECT_EQ(app_.handle.state->auth_store()->clerk_session_generation(), 1u) << "no refusal signs out";
}

}  // namespace
}  // namespace orlix::app
