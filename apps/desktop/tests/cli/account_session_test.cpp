// delete_orlix_account end to end: orlix-cli sessions signed in as the main window, with the backend a loopback
// fake that ORLIX_BACKEND_URL points at, and no session bus (the keyring falls back to memory, so the sync
// credentials kept in the desktop keyring cannot be removed and the reply says so).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "auth_store/test_jwt.h"
#include "support/fake_backend.h"
#include "cli_session.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

// Drives account deletion through a command-line process and judges it by two records: the lines
// the process prints and the requests the fake backend received. The fixture signs in, removes the
// sign-in output and returns the rest, so expectations start at the first deletion reply. Each
// test ends its input with a generation query, which answers 1 while the sign-in still stands and
// 2 once a deletion has signed the session out. Runs within one test share the home directory and
// the backend.
class AccountDeletionSession : public ::testing::Test {
 protected:
  // Signs in (generation 1), then runs `commands`; returns every output line after the sign-in's five.
  std::vector<std::string> run(const std::string& commands) {
    // The token goes into the JSON without escaping, which works because a JWT consists of
    // base64url characters and dots.
    const auto token = auth::testing::session_token_for_an_hour();
    // The begin command must come first, as the token is accepted against the generation it sets.
    // That number is 1 in each run, even on a home used before, so the table test can repeat this
    // input unchanged.
    const std::string input =
        R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})" "\n"
        R"({"cmd":"set_clerk_token","args":{"token":")" + token + R"(","email":null,"expectedGeneration":1}})" "\n" +
        commands;
    const auto r =
        run_cli_session(home_.path(), input, {{"ORLIX_BACKEND_URL", backend_.base_url()}, {"SPDLOG_LEVEL", "warn"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Kept for failure messages, since the return value carries standard output only.
    err_ = r.err;
    auto lines = lines_of(r.out);
    EXPECT_GE(lines.size(), 5u) << r.out;
    // The size is tested again because EXPECT_GE records a failure and carries on, and erasing
    // five elements from a shorter vector is undefined behaviour. ASSERT_GE would not compile in a
    // function that returns a value.
    if (lines.size() >= 5) lines.erase(lines.begin(), lines.begin() + 5);
    return lines;
  }

  TempDir home_;
  FakeBackend backend_;
  std::string err_;
};

constexpr const char* kGeneration = R"({"cmd":"get_clerk_auth_generation"})" "\n";
// Printed before the reply of a deletion that signs out; a refused deletion prints its error
// alone.
constexpr const char* kSignedOut = R"({"event":"clerk-transport-auth-cleared","payload":null})";

TEST_F(AccountDeletionSession, TheConfirmationWordIsCheckedAfterTrimming) {
  // The accepted attempt comes last because it ends the session. The first two have a wrong word
  // and the third the right word in the wrong window; none of them moves the generation, so the
  // fourth still passes with 1.
  const auto lines = run(
      R"({"cmd":"delete_orlix_account","args":{"confirmation":"delete","expectedAuthGeneration":1}})" "\n"
      R"({"cmd":"delete_orlix_account","args":{"confirmation":"DELETEx","expectedAuthGeneration":1}})" "\n"
      R"({"cmd":"delete_orlix_account","window":"recording-overlay","args":{"confirmation":"DELETE","expectedAuthGeneration":1}})" "\n"
      R"({"cmd":"delete_orlix_account","args":{"confirmation":"  DELETE\n","expectedAuthGeneration":1}})" "\n" +
      std::string(kGeneration));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       R"({"err":"confirmation_required"})", R"({"err":"confirmation_required"})",
                       R"({"err":"main_window_required"})", kSignedOut,
                       R"({"ok":{"deleted":true,"localDataRetained":false,"syncCredentialsRemoved":false}})",
                       R"({"ok":2})"}))
      << err_;
  const auto deletions = backend_.requests("/api/account");
  // Four attempts gave one request, so the three refusals were decided before anything was sent.
  // The body holds the trimmed word, not the text with its spaces and line break.
  ASSERT_EQ(deletions.size(), 1u);
  EXPECT_EQ(deletions[0].method, "DELETE");
  EXPECT_EQ(deletions[0].body, R"({"confirmation":"DELETE"})");
  EXPECT_TRUE(net::find_header(deletions[0].headers, "Authorization")->starts_with("Bearer ey"));
}

TEST_F(AccountDeletionSession, AStaleGenerationSendsNothing) {
  // The word and window are right, so only the generation, 0 against the current 1, can cause the
  // refusal.
  const auto lines = run(
      R"({"cmd":"delete_orlix_account","args":{"confirmation":"DELETE","expectedAuthGeneration":0}})" "\n" +
      std::string(kGeneration));
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"err":"account_changed"})", R"({"ok":1})"})) << err_;
  EXPECT_TRUE(backend_.requests("/api/account").empty());
}

TEST_F(AccountDeletionSession, RepliesOfTheBackend) {
  // Expected lines are JSON text, so an escaped line break from the body appears with a doubled
  // backslash. The body of 5000 letters comes back as 200 letters and an ellipsis.
  const struct {
    const char* name;
    net::testing::TestHttpReply reply;
    // Left empty to mark a reply whose ending is not fixed here: its prefix is checked, together
    // with the unchanged generation.
    std::vector<std::string> lines;
  } cases[] = {
      {"403 changes nothing",
       {.status = 403, .body = "not yours"},
       {R"({"err":"Account deletion failed (403 Forbidden): not yours"})", R"({"ok":1})"}},
      {"a long body is cut to a short excerpt",
       {.status = 403, .body = std::string(5000, 'x')},
       {R"({"err":"Account deletion failed (403 Forbidden): )" + std::string(200, 'x') + "\u2026\"}", R"({"ok":1})"}},
      {"control characters of the body are escaped",
       {.status = 409, .body = "line\nforged\x1b[31m"},
       {R"({"err":"Account deletion failed (409 Conflict): line\\nforged\\u{1b}[31m"})", R"({"ok":1})"}},
      {"a 401 names its status only, never its body",
       {.status = 401, .body = "invalid token eyJhbGciOi.secret"},
       {R"j({"err":"Account deletion failed (401 Unauthorized)"})j", R"({"ok":1})"}},
      {"a missing key changes nothing",
       {.status = 200, .body = R"({"deleted":true})"},
       {R"({"err":"Invalid account deletion response: missing field `local_data_retained`"})", R"({"ok":1})"}},
      {"a repeated key is refused",
       {.status = 200, .body = R"({"deleted":true,"deleted":true,"local_data_retained":true})"},
       {}},
      {"deleted false still cleans up and signs out",
       {.status = 200, .body = R"({"deleted":false,"local_data_retained":true,"extra":1})"},
       {kSignedOut, R"({"ok":{"deleted":false,"localDataRetained":true,"syncCredentialsRemoved":false}})",
        R"({"ok":2})"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply is scripted before the process starts, so it is ready when the deletion request
    // arrives.
    backend_.script("DELETE", "/api/account", {c.reply});
    const auto lines = run(
        R"({"cmd":"delete_orlix_account","args":{"confirmation":"DELETE","expectedAuthGeneration":1}})" "\n" +
        std::string(kGeneration));
    if (c.lines.empty()) {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_TRUE(lines[0].starts_with(R"({"err":"Invalid account deletion response: )")) << lines[0];
      EXPECT_EQ(lines[1], R"({"ok":1})");
    } else {
      EXPECT_EQ(lines, c.lines) << err_;
    }
  }
}

}  // namespace
}  // namespace orlix::testing
