// The sign-in commands end to end: orlix-cli sessions as the main window and as another window, over the
// start-up's own state, with no session bus (the keyring falls back to memory) and, where the tools exist, on
// a private session bus with an unlocked keyring in HOME, so that the header survives from one process to the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "auth_store/test_jwt.h"
#include "orlix/db/database.h"
#include "orlix/db/testing/first_value_text.h"
#include "cli_session.h"
#include "interactive_cli_session.h"
#include "support/fake_backend.h"
#include "support/interrupted_note.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

// No bus of any kind reachable: the keyring cannot be asked and must not be started.
const std::map<std::string, std::optional<std::string>> kNoBus = {
    {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}, {"DISPLAY", std::nullopt}, {"XDG_RUNTIME_DIR", std::nullopt}};

TEST(AuthSession, SignInAnnouncesTheAccountAdoptsUnownedNotesAndSignOutEndsTheSession) {
  TempDir home;
  // A first start makes the database; a note written before anyone signed in has no owner.
  ASSERT_EQ(run_cli_session(home.path(), "").exit_code, 0);
  {
    auto pool = db::connect(database_of(home.path()).string());
    ASSERT_TRUE(pool);
    auto conn = (*pool)->acquire();
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->execute_script(
        "INSERT INTO recordings (file_path, duration_ms, file_size_bytes) VALUES ('/a.wav', 1, 1);"
        "INSERT INTO transcriptions (recording_id, text, provider) VALUES (last_insert_rowid(), 't', 'local');"
        "INSERT INTO notes (id, transcription_id, title) VALUES (7, last_insert_rowid(), 'before sign-in');"));
  }

  const auto token = auth::testing::session_token_for_an_hour("user_1", "sess_1");
  const std::string input =
      R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})" "\n"
      R"({"cmd":"set_clerk_transport_header","args":{"header":"Bearer )" + token + R"(","expectedGeneration":1}})" "\n"
      R"({"cmd":"set_clerk_token","args":{"token":")" + token + R"(","email":"Ada@Example.com","expectedGeneration":1}})" "\n"
      R"({"cmd":"get_auth_status"})" "\n"
      R"({"cmd":"get_current_user"})" "\n"
      R"({"cmd":"set_clerk_token","window":"recording-overlay","args":{"token":"x","email":null,"expectedGeneration":1}})" "\n"
      R"({"cmd":"begin_clerk_session_sync","window":"recording-overlay","args":{"sessionId":"sess_1"}})" "\n"
      R"({"cmd":"get_auth_status","window":"recording-overlay"})" "\n"
      R"({"cmd":"set_clerk_token","args":{"token":")" + token + R"(","email":null,"expectedGeneration":0}})" "\n"
      R"({"cmd":"clear_clerk_token"})" "\n"
      R"({"cmd":"get_clerk_auth_generation"})" "\n"
      R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})" "\n"
      R"({"cmd":"get_clerk_transport_header"})" "\n";
  const auto r = run_cli_session(home.path(), input);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  const std::vector<std::string> expected_start = {
      R"({"ok":1})",
      R"({"ok":true})",
      R"({"event":"account-scope-ready","payload":"auth:https://clerk.example:user_1"})",
      R"({"event":"tasks-updated","payload":null})",
      R"({"event":"projects-updated","payload":null})",
      R"({"ok":null})",
      R"({"ok":{"authenticated":true,"email":"Ada@Example.com"}})",
  };
  ASSERT_GE(lines.size(), expected_start.size() + 9) << r.out;
  for (std::size_t i = 0; i < expected_start.size(); ++i) EXPECT_EQ(lines[i], expected_start[i]);
  EXPECT_TRUE(lines[7].starts_with(R"({"ok":{"id":1,"name":"Default User","email":null,"createdAt":")")) << lines[7];
  EXPECT_NE(lines[7].find("+00:00\"}}"), std::string::npos) << lines[7];
  EXPECT_EQ(lines[8], R"({"err":"main_window_required"})");
  EXPECT_EQ(lines[9], R"({"err":"Only the main window can authorize a Clerk session"})");
  EXPECT_EQ(lines[10], R"({"ok":{"authenticated":true,"email":"Ada@Example.com"}})");
  EXPECT_EQ(lines[11], R"({"err":"Clerk JWT sync rejected as invalid or stale"})");
  EXPECT_EQ(lines[12], R"({"event":"clerk-transport-auth-cleared","payload":null})");
  EXPECT_EQ(lines[13], R"({"ok":null})");
  EXPECT_EQ(lines[14], R"({"ok":2})");
  EXPECT_EQ(lines[15], R"({"err":"Clerk session is missing or was invalidated by logout"})");
  EXPECT_EQ(lines[16], R"({"ok":null})");

  auto pool = db::connect(database_of(home.path()).string());
  ASSERT_TRUE(pool);
  auto conn = (*pool)->acquire();
  ASSERT_TRUE(conn);
  auto st = (*conn)->prepare("SELECT owner_key FROM notes WHERE id = 7");
  ASSERT_TRUE(st);
  auto row = st->step();
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->find("owner_key")->as_text(), "auth:https://clerk.example:user_1");
}

TEST(AuthSession, WithoutABusTheHeaderStaysInMemoryWithOneWarningAndNothingInHome) {
  TempDir home;
  TempDir data;
  auto env = kNoBus;
  env["SPDLOG_LEVEL"] = "warn";
  env["XDG_DATA_HOME"] = data.path().string();
  const std::string input =
      R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})" "\n"
      R"({"cmd":"set_clerk_transport_header","args":{"header":"abc","expectedGeneration":1}})" "\n"
      R"({"cmd":"get_clerk_transport_header"})" "\n";
  const auto stdin_file = data.path() / "cli.stdin";
  { std::ofstream(stdin_file, std::ios::binary) << input; }
  env["HOME"] = home.path().string();
  env["ORLIX_TEST_STDIN"] = stdin_file.string();
  const auto r = run_process("/bin/sh", {"-c", "exec \"$0\" session < \"$ORLIX_TEST_STDIN\"", ORLIX_CLI_PATH}, env,
                             data.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{R"({"ok":1})", R"({"ok":true})", R"({"ok":"Bearer abc"})"}));
  EXPECT_EQ(count_of(r.err, "The desktop keyring is unavailable"), 1u) << r.err;
  // No file of the keyring, nor any other file, lands in HOME (the dot-folder of the start-up aside; the
  // desktop libraries may leave an empty cache folder).
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
    const auto relative = std::filesystem::relative(entry.path(), home.path()).string();
    if (!entry.is_directory()) {
      EXPECT_TRUE(relative.starts_with(".orlix")) << relative;
    }
  }
  // A new process starts without it: memory only.
  const auto again = run_process(
      "/bin/sh", {"-c", "echo '{\"cmd\":\"get_clerk_transport_header\"}' | exec \"$0\" session", ORLIX_CLI_PATH}, env,
      data.path());
  EXPECT_EQ(lines_of(again.out), std::vector<std::string>{R"({"ok":null})"}) << again.err;
}

// The real keyring: each process on a private session bus of its own with a keyring daemon unlocked by a fixed
// password, its files in HOME. Three processes: sign-in saves the header, a new start restores it and signs
// out, a third start finds nothing.
TEST(AuthSession, TheHeaderSurvivesARestartInTheKeyringAndSignOutRemovesIt) {
  if (!private_keyring_tools_installed()) {
    GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or gdbus is not installed";
  }
  TempDir home;
  const std::map<std::string, std::optional<std::string>> env = {{"SPDLOG_LEVEL", "warn"}};
  const auto session = [&](const std::string& input) {
    auto r = run_cli_session(home.path(), input, env, CliDesktop::PrivateKeyring);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count_of(r.err, "keyring is unavailable"), 0u) << r.err;
    return lines_of(r.out);
  };
  EXPECT_EQ(session(R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"s"}})" "\n"
                    R"({"cmd":"set_clerk_transport_header","args":{"header":"Bearer kept","expectedGeneration":1}})" "\n"),
            (std::vector<std::string>{R"({"ok":1})", R"({"ok":true})"}));
  EXPECT_EQ(session(R"({"cmd":"get_clerk_transport_header"})" "\n" R"({"cmd":"clear_clerk_token"})" "\n"),
            (std::vector<std::string>{R"({"ok":"Bearer kept"})",
                                      R"({"event":"clerk-transport-auth-cleared","payload":null})", R"({"ok":null})"}));
  EXPECT_EQ(session(R"({"cmd":"get_clerk_transport_header"})" "\n"), std::vector<std::string>{R"({"ok":null})"});
}


// A note of the account that a quit left pending, with its transcript and no metadata, is enriched through the
// backend when the page signs in in its own order (session, transport header, token): in a first process, where
// the keyring holds no header yet, and after a restart, where the keyring gives the header back before the page
// signs in again. Each note once: the token pushed again and the next process leave a completed note alone.
TEST(AuthSession, TheAccountsInterruptedNoteIsEnrichedAtSignInBeforeAndAfterARestart) {
  if (!private_keyring_tools_installed()) {
    GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or gdbus is not installed";
  }
  TempDir home;
  FakeBackend backend;
  backend.script("POST", "/api/cloud/extract",
                 {FakeBackend::extraction_reply("other", "[]"), FakeBackend::extraction_reply("other", "[]")});
  const std::map<std::string, std::optional<std::string>> env = {
      {"SPDLOG_LEVEL", "info"},
      {"ORLIX_BACKEND_URL", backend.base_url()},
      // The note's embedding loads its model after the enrichment: from the fake, which has none, never the internet.
      {"ORLIX_MODEL_BASE_URL", backend.base_url() + "/models/"}};
  const std::string account = "auth:https://clerk.example:user_1";
  const auto interrupted_note = [&](std::string_view transcript) {
    auto pool = db::connect(database_of(home.path()).string());
    EXPECT_TRUE(pool);
    auto conn = (*pool)->acquire();
    return store_interrupted_note(**conn, account, transcript);
  };
  const auto note_row = [&](std::int64_t id) {
    auto pool = db::connect(database_of(home.path()).string());
    auto conn = (*pool)->acquire();
    return db::testing::first_value_text(
        **conn, "SELECT title || '|' || processing_status FROM notes WHERE id = " + std::to_string(id));
  };
  const auto token = auth::testing::session_token_for_an_hour("user_1", "sess_1");
  // Signs in as the page does and returns once the note `id` is announced enriched; false when it never is.
  const auto sign_in_until_enriched = [&](InteractiveCliSession& session, std::int64_t id) {
    EXPECT_EQ(session.call("begin_clerk_session_sync", R"({"sessionId":"sess_1"})"), "ok:1");
    EXPECT_EQ(session.call("set_clerk_transport_header",
                           R"({"header":"Bearer )" + token + R"(","expectedGeneration":1})"),
              "ok:true");
    EXPECT_EQ(session.call("set_clerk_token", R"({"token":")" + token + R"(","email":null,"expectedGeneration":1})"),
              "ok:null");
    for (;;) {
      if (!session.wait_for_events(1)) return false;
      for (const auto& [name, payload] : session.take_events()) {
        if (name == "note-ai-complete" && payload == json::Value(id)) return true;
      }
    }
  };
  ASSERT_EQ(run_cli_session(home.path(), "").exit_code, 0);  // the first start makes the database

  const auto first = interrupted_note("Quarterly budget review");
  {
    InteractiveCliSession session(home.path(), env, CliDesktop::PrivateKeyring);
    ASSERT_TRUE(sign_in_until_enriched(session, first)) << "the first process never enriched the note";
    EXPECT_EQ(session.call("set_clerk_token", R"({"token":")" + token + R"(","email":null,"expectedGeneration":1})"),
              "ok:null");
    EXPECT_EQ(session.finish(), 0);
  }
  EXPECT_EQ(note_row(first), "Cloud title|completed");

  const auto second = interrupted_note("Groceries for the weekend");
  {
    InteractiveCliSession session(home.path(), env, CliDesktop::PrivateKeyring);
    ASSERT_TRUE(sign_in_until_enriched(session, second)) << "the process after the restart never enriched the note";
    EXPECT_EQ(session.finish(), 0);
  }
  EXPECT_EQ(note_row(second), "Cloud title|completed");
  std::ifstream err(home.path() / "cli.stderr");
  const std::string logged((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(count_of(logged, "Restored the Clerk transport header from durable storage"), 1u) << logged;
  std::vector<std::string> extracted;
  for (const auto& request : backend.requests("/api/cloud/extract")) {
    extracted.push_back(nlohmann::json::parse(request.body)["text"].get<std::string>());
  }
  EXPECT_EQ(extracted, (std::vector<std::string>{"Quarterly budget review", "Groceries for the weekend"}));
}

}  // namespace
}  // namespace orlix::testing
