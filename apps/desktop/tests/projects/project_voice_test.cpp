// Spoken project commands through the dispatcher, signed in against the shared fake backend whose extraction
// route answers the command lines, or signed out and left to the create-project phrases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth_store/auth_store.h"
#include "capture/capture_app_test.h"
#include "support/fake_backend.h"

namespace orlix::testing {
namespace {

using net::testing::TestHttpReply;

// An extraction reply whose action items are `lines`, in order.
TestHttpReply lines_reply(const std::vector<std::string>& lines) {
  // Each two-pair initializer list becomes a JSON object such as {"text": line, "priority":
  // "medium"}, and dumping the array escapes the quotes inside the command lines. The text form is
  // needed because extraction_reply parses its second argument again.
  nlohmann::json items = nlohmann::json::array();
  for (const auto& line : lines) items.push_back({{"text", line}, {"priority", "medium"}});
  return FakeBackend::extraction_reply("task", items.dump());
}

class ProjectVoiceTest : public CaptureAppTest {
 protected:
  ProjectVoiceTest() {
    with_model_ = false;
    with_live_transcription_ = false;
  }
  // Members of this class are destroyed before those of the base, so an app left to the base would
  // outlive backend_ and the URL variable. Resetting it here ends the app while both still exist.
  ~ProjectVoiceTest() override { app_.reset(); }

  // dump() escapes quotes and newlines in the spoken text. ok_value expects success, so tests that
  // expect an error reply use call() instead.
  json::Value voice(std::string_view text) {
    return ok_value("apply_project_voice_text", json::Value{{"text", text}}.dump());
  }
  std::string owner() { return state().auth_store()->local_owner_key(); }
  // The owner key is read from the auth store at the time of the call, so a test signs in first
  // and then adds its projects. The name goes into the SQL verbatim and must not hold a single
  // quote.
  void project(std::string_view name) {
    exec(fmt::format("INSERT INTO projects (user_id, owner_key, name, status, health, created_at) "
                     "VALUES (1, '{}', '{}', 'active', 'green', '2025-01-01T00:00:00+00:00')",
                     owner(), name));
  }
  // Gives name:status pairs in id order, for example "Marketing:archived,Website:active".
  // group_concat yields NULL over no rows, which COALESCE turns into "".
  std::string projects() {
    return text("SELECT COALESCE(group_concat(name || ':' || status, ','), '') FROM "
                "(SELECT * FROM projects ORDER BY id)");
  }

  FakeBackend backend_;
  ScopedEnv backend_url_{"ORLIX_BACKEND_URL", backend_.base_url()};
};

TEST_F(ProjectVoiceTest, BlankTextIsEmptyWithoutAnyRequest) {
  sign_in();
  EXPECT_EQ(call("apply_project_voice_text", R"({"text":" \n "})"),
            R"(ok:{"source":"empty","extractedCount":0,"appliedCount":0,"operations":[]})");
  EXPECT_TRUE(backend_.requests("/api/cloud/extract").empty());
}

TEST_F(ProjectVoiceTest, CloudLinesAreAppliedInReplyOrderAndFailuresRecorded) {
  sign_in();
  project("Marketing");
  project("Website");
  backend_.script("POST", "/api/cloud/extract",
                  {lines_reply({R"(create_project(name="Zeta launch"))", R"(archive_project(name="zeta"))",
                                R"(rename_project(from="Ghost", to="Spirit"))",
                                R"(rename_project(from="Website", to="Marketing"))", R"(archive_project(name="market"))",
                                "not a command"})});
  const json::Value r = voice("make zeta, then archive it");
  EXPECT_EQ(r["source"], "cloud-project-voice");
  // Six lines go in, but "not a command" is not counted as extracted. Of the five left, the create
  // and the two archives succeed, while the two renames fail without stopping the lines after
  // them.
  EXPECT_EQ(r["extractedCount"], 5);
  EXPECT_EQ(r["appliedCount"], 3);
  const auto& ops = r["operations"];
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[0]["message"], "Created project 'Zeta launch'");
  EXPECT_EQ(ops[1]["command"], "archive_project");
  EXPECT_EQ(ops[1]["message"], "Archived project 'Zeta launch'");
  // The partial, lower-case name "zeta" finds the project that the line before it created, so each
  // line must see the effects of earlier ones.
  EXPECT_EQ(ops[1]["projectId"], ops[0]["projectId"]);
  EXPECT_EQ(ops[2], nlohmann::json::parse(
                        R"({"command":"rename_project","success":false,"message":"Project 'Ghost' not found","projectId":null})"));
  // A database failure is reported under the general command name, unlike the missing project
  // above, which keeps rename_project. Just the prefix is compared, as the rest is the database's
  // own wording.
  EXPECT_EQ(ops[3]["command"], "apply_project_voice");
  EXPECT_EQ(ops[3]["success"], false);
  EXPECT_TRUE(ops[3]["message"].get<std::string>().starts_with("Failed to apply operation: Database error: "))
      << ops[3]["message"];
  EXPECT_EQ(ops[4]["message"], "Archived project 'Marketing'");
  EXPECT_EQ(projects(), "Marketing:archived,Website:active,Zeta launch:archived");
  // Archiving by voice changes the status and leaves archived_at null.
  EXPECT_EQ(text("SELECT COUNT(*) FROM projects WHERE archived_at IS NOT NULL"), "0");

  const auto sent = nlohmann::json::parse(backend_.requests("/api/cloud/extract").at(0).body);
  EXPECT_EQ(sent["mode"], "project_voice");
  EXPECT_EQ(sent["text"], "make zeta, then archive it");
}

TEST_F(ProjectVoiceTest, UnusableLinesFallBackToThePhraseButKeepTheCloudSource) {
  sign_in();
  // The leading "- " makes the line unusable, so the call succeeds with no command in it. The
  // project then comes from the spoken phrase, whose final full stop is not part of the name.
  backend_.script("POST", "/api/cloud/extract", {lines_reply({"- create_project(name=\"X\")"})});
  const json::Value r = voice("Create project Alpha.");
  EXPECT_EQ(r["source"], "cloud-project-voice");
  EXPECT_EQ(r["appliedCount"], 1);
  EXPECT_EQ(projects(), "Alpha:active");
}

TEST_F(ProjectVoiceTest, AFailedCallOrSignedOutUsesTheHeuristic) {
  sign_in();
  const json::Value failed = voice("new project Budget");  // the extraction route answers 404
  EXPECT_EQ(failed["source"], "heuristic");
  EXPECT_TRUE(logged("Cloud project voice extraction failed; trying heuristic fallback"));

  state().auth_store()->clear();
  // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
  // after \xA9 would be read as one.
  const json::Value out = voice("Cr\xC3\xA9" "e un projet Maison");
  EXPECT_EQ(out["source"], "heuristic");
  EXPECT_EQ(out["operations"][0]["message"], "Created project 'Maison'");
  // The one request is from the failed call above; the signed-out command sent none.
  EXPECT_EQ(backend_.requests("/api/cloud/extract").size(), 1u);
  const json::Value nothing = voice("please create a new project, Website");
  EXPECT_EQ(nothing["extractedCount"], 0);
  EXPECT_EQ(nothing["operations"], nlohmann::json::array());
}

TEST_F(ProjectVoiceTest, PrivacySwitchesKeepTheRequestLocal) {
  agent_toml_ = "[privacy]\nconfirm_api_calls = true\n";
  sign_in();
  // The test is signed in, so the privacy setting is what keeps the text from the extraction
  // route.
  const json::Value r = voice("create project Local");
  EXPECT_EQ(r["source"], "heuristic");
  EXPECT_EQ(projects(), "Local:active");
  EXPECT_TRUE(backend_.requests("/api/cloud/extract").empty());
}

TEST_F(ProjectVoiceTest, ASignOutDuringTheExtractionWritesNothing) {
  sign_in();
  backend_.script("POST", "/api/cloud/extract", {lines_reply({R"(create_project(name="Late"))"})});
  // The hold runs after the request has arrived and before its reply is chosen, so the account
  // goes away mid-call. The reply still carries a valid create command, which makes the empty
  // project list below meaningful.
  backend_.hold_next("POST", "/api/cloud/extract", [this] { state().auth_store()->clear(); });
  EXPECT_EQ(call("apply_project_voice_text", R"({"text":"create Late"})"),
            "err:The signed-in account changed. Try the project command again.");
  EXPECT_EQ(projects(), "");
}

}  // namespace
}  // namespace orlix::testing
