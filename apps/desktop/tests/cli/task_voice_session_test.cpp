// Tasks and projects from speech end to end: orlix-cli sessions on a temporary HOME, signed in against the
// shared fake backend (whose extraction answers the task items and the project command lines), or signed out
// and left to the local extractor and the create-project phrases.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth_store/test_jwt.h"
#include "cli_session.h"
#include "orlix/core/timestamp.h"
#include "orlix/db/connection.h"
#include "support/fake_backend.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

// The seeded rows carry this key, and the signed-in session must resolve to the same owner, or the
// requests for note 1 would not find it.
constexpr std::string_view kVoiceTaskOwner = "auth:https://clerk.example:user_1";

net::testing::TestHttpReply extraction(const nlohmann::json& items) {
  return FakeBackend::extraction_reply("task", items.dump());
}

// In UTC a calendar day is always 24 hours, so adding hours is enough; the first ten characters
// are the date. With days = 1, 2024-03-31T22:15:00Z gives 2024-04-01.
std::string utc_date_in_days(int days) {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return time::format_timestamp(now + std::chrono::hours(24 * days), time::UtcDesignator::Z).substr(0, 10);
}

// answers[i] belongs to the i-th command passed to run(); events keep their raw text and stay out
// of that numbering.
struct SessionOutput {
  std::vector<nlohmann::json> answers;
  std::vector<std::string> events;
};

class TaskVoiceSession : public ::testing::Test {
 protected:
  // Feeds one request per line to a new session process and waits for it to end. The database
  // under home_ outlives the process, so a later run() in the same test sees what an earlier one
  // or seed_note() wrote.
  SessionOutput run(const std::vector<std::string>& commands) {
    std::string input;
    for (const auto& c : commands) input += c + "\n";
    const auto r = run_cli_session(home_.path(), input,
                                   {{"TZ", "UTC"}, {"SPDLOG_LEVEL", "warn"}, {"ORLIX_BACKEND_URL", backend_.base_url()}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    SessionOutput out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      // Matched by prefix, so an event is recognised only when "event" is the first key of its
      // line.
      if (line.starts_with(R"({"event")")) {
        out.events.push_back(line);
      } else {
        out.answers.push_back(nlohmann::json::parse(line));
      }
    }
    EXPECT_EQ(out.answers.size(), commands.size()) << r.out << r.err;
    // The count check above does not stop the test; padding with null values keeps fixed indices
    // such as answers[7] within the vector after a short run.
    out.answers.resize(commands.size());
    return out;
  }
  // Writes a recording, its transcription and the note that refers to it, in that order, with one
  // pending proposal in the note's metadata. The owner is spliced into the SQL as text, so it must
  // not contain a single quote.
  void seed_note(std::string_view owner) {
    ASSERT_EQ(run({}).answers.size(), 0u);  // creates and migrates the database
    auto conn = db::Connection::open((home_.path() / ".local/share/com.orlix.desktop/orlix.db").string());
    ASSERT_TRUE(conn.has_value());
    const std::string key(owner);
    auto seeded = conn->execute_script(
        "INSERT INTO recordings (id, file_path, duration_ms, file_size_bytes, owner_key) VALUES (1, '/r.wav', 1000, "
        "10, '" + key + "');"
        "INSERT INTO transcriptions (id, recording_id, text, provider, owner_key) VALUES (1, 1, 'call Ana', 'local', '" +
        key + "');"
        "INSERT INTO notes (id, transcription_id, title, note_type, owner_key, metadata) VALUES (1, 1, 'Voice', "
        "'voice', '" + key + R"(', '{"taskProposals":[{"text":"call Ana","priority":"medium"}]}');)");
    ASSERT_TRUE(seeded) << seeded.error().to_string();
  }
  // These two requests take answers 0 and 1, so a test that starts with them reads its own results
  // from index 2.
  std::vector<std::string> sign_in() {
    return {cli_json_request("begin_clerk_session_sync", {{"sessionId", "sess_1"}}),
            cli_json_request("set_clerk_token", {{"token", auth::testing::session_token_for_an_hour()},
                                    {"email", nullptr},
                                    {"expectedGeneration", 1}})};
  }

  TempDir home_;
  FakeBackend backend_;
};

TEST_F(TaskVoiceSession, SignedInTheBackendsItemsBecomeApprovedTasksAndProjects) {
  seed_note(kVoiceTaskOwner);
  // Computed once and used for the scripted reply, the approval and the expectations, so all three
  // agree even if midnight passes during the test.
  const std::string tomorrow = utc_date_in_days(1);
  // One reply per extraction, in command order: the first serves extract_tasks, the second
  // apply_project_voice_text, where the project command travels as the text of an ordinary item.
  backend_.script("POST", "/api/cloud/extract",
                  {extraction({{{"text", "call Ana"}, {"due_date", tomorrow}, {"priority", "medium"}}}),
                   extraction({{{"text", R"(create_project(name="Website redesign"))"}, {"priority", "medium"}}})});
  auto commands = sign_in();
  commands.push_back(cli_json_request("extract_tasks", {{"text", "remind me to call Ana tomorrow"}}));
  commands.push_back(cli_json_request("approve_task_proposals",
                         {{"noteId", 1}, {"proposals", {{{"text", "call Ana"}, {"dueDate", tomorrow}}}}}));
  commands.push_back(cli_json_request("list_tasks", nlohmann::json::object()));
  commands.push_back(cli_json_request("get_note", {{"id", 1}}));
  commands.push_back(cli_json_request("apply_project_voice_text", {{"text", "start the website redesign project"}}));
  commands.push_back(cli_json_request("list_projects", nlohmann::json::object()));
  const SessionOutput out = run(commands);
  for (const auto& a : out.answers) EXPECT_TRUE(a.contains("ok")) << a;

  const auto& proposals = out.answers[2]["ok"];
  ASSERT_EQ(proposals.size(), 1u);
  EXPECT_EQ(proposals[0]["source"], "cloud-task-voice");
  EXPECT_EQ(proposals[0]["dueDate"], tomorrow);
  const auto& tasks = out.answers[4]["ok"];
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0]["title"], "call Ana");
  EXPECT_EQ(tasks[0]["review_status"], "approved");
  EXPECT_EQ(tasks[0]["due_date"], tomorrow);
  // The metadata comes back as a string holding JSON, hence the second parse. Approving "call Ana"
  // has to empty the list that seed_note() filled with that same text.
  const auto metadata = nlohmann::json::parse(out.answers[5]["ok"]["metadata"].get<std::string>());
  EXPECT_EQ(metadata["taskProposals"], nlohmann::json::array());
  EXPECT_NE(std::find(out.events.begin(), out.events.end(), R"({"event":"tasks-updated","payload":null})"),
            out.events.end());
  EXPECT_EQ(out.answers[6]["ok"]["source"], "cloud-project-voice");
  ASSERT_EQ(out.answers[7]["ok"].size(), 1u);
  EXPECT_EQ(out.answers[7]["ok"][0]["name"], "Website redesign");
}

TEST_F(TaskVoiceSession, SignedOutTheLocalRulesStillServe) {
  // The accented word is split into two literals because a hex escape takes in every hex digit
  // after it: the "e" would otherwise become part of \xA9.
  const SessionOutput out = run({cli_json_request("extract_tasks", {{"text", "I need to call Ana by tomorrow"}}),
                                 cli_json_request("apply_project_voice_text", {{"text", "Cr\xC3\xA9" "e un projet Budget"}}),
                                 cli_json_request("get_project_status", {{"id", 1}})});
  ASSERT_TRUE(out.answers[0]["ok"].is_array()) << out.answers[0];
  ASSERT_EQ(out.answers[0]["ok"].size(), 1u);
  EXPECT_EQ(out.answers[0]["ok"][0]["source"], "quick-extractor");
  EXPECT_EQ(out.answers[1]["ok"]["source"], "heuristic");
  // The database starts empty, so the project made by the previous command has id 1.
  EXPECT_EQ(out.answers[2]["ok"]["project"]["name"], "Budget");
  EXPECT_EQ(out.answers[2]["ok"]["tasksTotal"], 0);
  // Shows that both answers were made without asking the backend to extract anything.
  EXPECT_TRUE(backend_.requests("/api/cloud/extract").empty());
}

}  // namespace
}  // namespace orlix::testing
