// Ask end to end: an orlix-cli session signs in through the sign-in commands and asks about a database written
// with SQL beforehand. The shared fake backend mints the operation token and plays the memory agent; its
// record of the Ask request shows what left the machine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth_store/test_jwt.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "support/fake_backend.h"
#include "cli_session.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

constexpr std::string_view kAskOwner = "auth:https://clerk.example:user_1";

// The wall-clock time `hours` before now, as the database stores it.
std::string hours_ago(int hours) {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return time::format_timestamp(now - std::chrono::hours(hours), time::UtcDesignator::PlusZero);
}

// Today's date in UTC, the zone the session runs in.
std::string utc_today() { return hours_ago(0).substr(0, 10); }

class AskSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run_session("").exit_code, 0);  // creates and migrates the database
    auto conn = db::Connection::open((home_.path() / ".local/share/com.orlix.desktop/orlix.db").string());
    ASSERT_TRUE(conn.has_value());
    std::string script;
    const auto note = [&](int id, const std::string& title, const std::string& text, const std::string& created,
                          std::string_view owner = kAskOwner, const std::string& deleted = "NULL") {
      const std::string n = std::to_string(id);
      const std::string key(owner);
      script += "INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key, created_at) VALUES (" +
                n + ", '/r" + n + ".wav', 1000, 10, '" + key + "', '" + created + "');" +
                "INSERT INTO transcriptions (id, recording_id, text, provider, language, owner_key) VALUES (" + n +
                ", " + n + ", '" + text + "', 'local', 'fr', '" + key + "');" +
                "INSERT INTO notes (id, transcription_id, title, note_type, owner_key, created_at, deleted_at) "
                "VALUES (" + n + ", " + n + ", '" + title + "', 'voice', '" + key + "', '" + created + "', " +
                deleted + ");";
    };
    note(1, "Réunion marketing", "On a fixé le budget marketing à vingt mille euros.", hours_ago(3));
    note(2, "Courses", "Acheter du pain.", hours_ago(4));
    note(3, "Sport", "Course à pied le matin.", hours_ago(5));
    note(4, "Lecture", "Un roman policier.", hours_ago(2));
    note(5, "Ancienne", "Vieux projet de jardin.", hours_ago(40 * 24));
    note(6, "Effacée", "budget marketing effacé", hours_ago(1), kAskOwner, "'" + hours_ago(1) + "'");
    note(7, "Étrangère", "budget marketing étranger", hours_ago(1), "auth:https://clerk.example:user_2");
    script += "INSERT INTO tasks (id, user_id, owner_key, title, status, priority, due_date, review_status, "
              "action_type, created_at) VALUES (10, 1, '" + std::string(kAskOwner) +
              "', 'Valider le budget', 'pending', 'high', NULL, 'auto', 'task', '" + hours_ago(48) + "');";
    script += "INSERT INTO workout_sessions (id, user_id, owner_key, name, sport_type, started_at, created_at) "
              "VALUES (20, 1, '" + std::string(kAskOwner) + "', 'Course du soir', 'running', '" + hours_ago(26) +
              "', '" + hours_ago(26) + "');";
    auto seeded = conn->execute_script(script);
    ASSERT_TRUE(seeded) << seeded.error().to_string();
  }

  ProcessResult run_session(const std::string& input) {
    std::map<std::string, std::optional<std::string>> env = {
        {"TZ", "UTC"}, {"SPDLOG_LEVEL", "warn"}, {"ORLIX_BACKEND_URL", backend_.base_url()},
        // The retrieval's text models come from the fake, which has none, never from the internet.
        {"ORLIX_MODEL_BASE_URL", backend_.base_url() + "/models/"}};
    env.insert(extra_env_.begin(), extra_env_.end());
    last_ = run_cli_session(home_.path(), input, std::move(env));
    return last_;
  }

  // Signs in, asks each question, and returns one reply line per question, as printed.
  std::vector<std::string> ask(const std::vector<std::string>& questions) {
    const auto token = auth::testing::session_token_for_an_hour();
    std::string input = R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})" "\n"
                        R"({"cmd":"set_clerk_token","args":{"token":")" + token +
                        R"(","email":null,"expectedGeneration":1}})" "\n";
    for (const auto& q : questions) {
      input += nlohmann::json{{"cmd", "ask_question"}, {"args", {{"question", q}}}}.dump() + "\n";
    }
    const auto r = run_session(input);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> replies;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with(R"({"event")")) replies.push_back(line);
    }
    EXPECT_EQ(replies.size(), questions.size() + 2) << r.out << r.err;
    if (replies.size() < 2) return {};
    return {replies.begin() + 2, replies.end()};
  }

  TempDir home_;
  FakeBackend backend_;
  std::map<std::string, std::optional<std::string>> extra_env_;  // on top of the session's own
  ProcessResult last_;
};

TEST_F(AskSession, TheMemoryAgentSeesTheAccountsRecentNotesAndAWorkoutQuestionIsAnsweredOnTheMachine) {
  backend_.script("POST", "/api/cloud/ask",
                  {{.headers = {{"Content-Type", "application/json"}},
                    .body = R"({"answer":"Le budget marketing est de 20 000 €.","profile":"fast",)"
                            R"("fallback_used":false,"prompt_version":"v3",)"
                            R"("memory_sources":{"note_ids":[1],"task_ids":[]}})"}});
  const auto today = utc_today();
  const auto replies = ask({"Quel est le budget marketing ?", "Quelle était ma dernière séance ?"});
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0],
            R"({"ok":{"answer":"Le budget marketing est de 20 000 €.","source":{"type":"memory","noteIds":[1],)"
            R"("taskIds":[]},"confidence":0.88}})");

  // One operation token, then one Ask request carrying it.
  const auto tokens = backend_.requests("/api/cloud/token");
  const auto asks = backend_.requests("/api/cloud/ask");
  ASSERT_EQ(tokens.size(), 1u);
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(net::find_header(asks[0].headers, "Authorization").value_or(""), "Bearer op-token-1");
  EXPECT_FALSE(net::find_header(asks[0].headers, "X-Idempotency-Key").value_or("").empty());
  const auto body = nlohmann::json::parse(asks[0].body);
  EXPECT_EQ(body["question"], "Quel est le budget marketing ?");
  EXPECT_EQ(body["profile"], "fast");
  EXPECT_EQ(body["response_format"], "memory_agent");
  EXPECT_FALSE(body.contains("briefing_days"));

  const auto snapshot = nlohmann::json::parse(body["notes_context"].get<std::string>());
  EXPECT_EQ(snapshot["version"], 3);
  EXPECT_EQ(snapshot["as_of_date"], today);
  std::vector<std::int64_t> recent;
  for (const auto& capture : snapshot["recent_captures"]) recent.push_back(capture["id"]);
  EXPECT_EQ(recent, (std::vector<std::int64_t>{4, 1, 2, 3})) << "newest first; never old, deleted or foreign";
  ASSERT_FALSE(snapshot["search_results"].empty());
  EXPECT_EQ(snapshot["search_results"][0]["id"], 1);
  EXPECT_NE(snapshot["search_results"][0]["excerpt"].get<std::string>().find("budget"), std::string::npos);
  for (const auto& result : snapshot["search_results"]) {
    EXPECT_NE(result["id"], 6);
    EXPECT_NE(result["id"], 7);
  }
  ASSERT_EQ(snapshot["open_tasks"].size(), 1u);
  EXPECT_EQ(snapshot["open_tasks"][0]["id"], 10);

  // The workout question is answered from the stored session, with no further request.
  const auto workout = nlohmann::json::parse(replies[1]);
  ASSERT_TRUE(workout.contains("ok")) << replies[1];
  EXPECT_EQ(workout["ok"]["source"]["type"], "workout") << replies[1];
  EXPECT_EQ(workout["ok"]["source"]["sessionId"], 20) << replies[1];
  EXPECT_EQ(workout["ok"]["confidence"], 1.0);
  EXPECT_EQ(backend_.requests("/api/cloud/ask").size(), 1u);
  EXPECT_EQ(backend_.requests("/api/cloud/token").size(), 1u);
}

// A privacy switch the configuration file holds in a form that cannot be read keeps the user's words on the
// machine: the question is answered, and neither an operation token nor the question reaches the backend.
TEST_F(AskSession, AnUnreadableOfflineSwitchSendsNothing) {
  write_file(home_.path() / ".orlix/agent.toml", "[privacy]\noffline_only = \"yes\"\n");
  const auto replies = ask({"Quel est le budget marketing ?"});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(nlohmann::json::parse(replies[0]).contains("ok")) << replies[0];
  EXPECT_TRUE(backend_.requests("/api/cloud/ask").empty());
  EXPECT_TRUE(backend_.requests("/api/cloud/token").empty());
  EXPECT_NE(read_file(home_.path() / ".local/share/com.orlix.desktop/logs/orlix-desktop.log").find("Privacy switch `privacy.offline_only` could not be read"),
            std::string::npos);
}

// ONNX Runtime is loaded by the first retrieval that needs a text model, not at start: with a broken copy found
// first, the session starts, the retrieval falls back to full-text order with the loader's reason in the log,
// no model file is fetched for a runtime that could not run it, and the question is still answered.
TEST_F(AskSession, ABrokenModelRuntimeLeavesTheFullTextRanking) {
  {
    auto conn = db::Connection::open((home_.path() / ".local/share/com.orlix.desktop/orlix.db").string());
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE(conn->execute_script("UPDATE notes SET embedding = randomblob(1536) WHERE id = 1;"));
  }
  const auto libraries = home_.path() / "broken-libraries";
  std::filesystem::create_directories(libraries);
  write_file(libraries / "libonnxruntime.so.1", "not a shared object");
  extra_env_ = {{"LD_LIBRARY_PATH", libraries.string()}, {"ORLIX_ENABLE_LOCAL_RERANKER", "1"}};
  backend_.script("POST", "/api/cloud/ask",
                  {{.headers = {{"Content-Type", "application/json"}},
                    .body = R"({"answer":"Vingt mille euros.","profile":"fast","fallback_used":false,)"
                            R"("prompt_version":"v3","memory_sources":{"note_ids":[1],"task_ids":[]}})"}});
  const auto replies = ask({"Quel est le budget marketing ?"});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(replies[0].starts_with(R"({"ok":{"answer":"Vingt mille euros.")")) << replies[0];

  EXPECT_NE(last_.err.find("Ask reranker failed; falling back to fusion order"), std::string::npos) << last_.err;
  EXPECT_NE(last_.err.find("cannot load " + (libraries / "libonnxruntime.so.1").string() + ": "),
            std::string::npos)
      << last_.err;
  for (const auto& request : backend_.requests()) EXPECT_FALSE(request.path.starts_with("/models/")) << request.path;
  const auto asks = backend_.requests("/api/cloud/ask");
  ASSERT_EQ(asks.size(), 1u);
  const auto snapshot = nlohmann::json::parse(nlohmann::json::parse(asks[0].body)["notes_context"].get<std::string>());
  ASSERT_FALSE(snapshot["search_results"].empty());
  EXPECT_EQ(snapshot["search_results"][0]["id"], 1);
}

}  // namespace
}  // namespace orlix::testing
