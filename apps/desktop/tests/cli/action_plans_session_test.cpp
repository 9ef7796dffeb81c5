// Action plans end to end: orlix-cli sessions signed in against the shared fake backend on one temporary HOME.
// The first session creates the tasks; the second proposes and applies plans, reading each plan's ids from
// its reply, the way the front end does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth_store/test_jwt.h"
#include "cli_session.h"
#include "support/fake_backend.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

// Takes task plans from proposal to effect through a live command-line process, where each reply
// is read before the next command is built. After the sign-in commands, a proposal returns a plan,
// a helper applies all its actions, and the test compares the stored tasks with what the plan
// announced. The first plan comes from the scripted backend and the second is made locally, which
// the backend's request count confirms at the end.
std::vector<std::string> sign_in_lines() {
  return {R"({"cmd":"begin_clerk_session_sync","args":{"sessionId":"sess_1"}})",
          cli_json_request("set_clerk_token", {{"token", auth::testing::session_token_for_an_hour()},
                                  {"email", nullptr},
                                  {"expectedGeneration", 1}})};
}

// Expects the value under ok, not the whole reply, because reading a missing key from a const
// nlohmann object is not allowed. The result is the whole reply, so callers unwrap ok themselves.
nlohmann::json apply_all(LiveCliSession& cli, const nlohmann::json& plan) {
  std::vector<std::string> ids;
  for (const auto& a : plan["actions"]) ids.push_back(a["actionId"]);
  return cli.call(cli_json_request("apply_task_actions", {{"planId", plan["planId"]}, {"selectedActionIds", ids}}));
}

TEST(ActionPlansSession, ProposeAndApplyFromTheCommandLine) {
  TempDir home;
  FakeBackend backend;
  const std::map<std::string, std::optional<std::string>> env = {
      {"TZ", "UTC"}, {"SPDLOG_LEVEL", "warn"}, {"ORLIX_BACKEND_URL", backend.base_url()}};
  {
    // This process ends before the second one starts, so the later steps find the tasks through
    // the shared home directory and not through memory.
    LiveCliSession cli(home.path(), env);
    for (const auto& line : sign_in_lines()) ASSERT_TRUE(cli.call(line).contains("ok")) << line;
    // The ids are checked because the scripted plan below refers to task 1 by number.
    EXPECT_EQ(cli.call(cli_json_request("create_task", {{"input", {{"title", "Call Ana"}}}}))["ok"]["id"], 1);
    EXPECT_EQ(cli.call(cli_json_request("create_task", {{"input", {{"title", "Rapport"}}}}))["ok"]["id"], 2);
    ASSERT_EQ(cli.finish(), 0);
  }

  // The scripted plan names a task but has no plan or action ids; those are read from the
  // proposal's reply.
  backend.script("POST", "/api/cloud/ask",
                 {{.headers = {{"Content-Type", "application/json"}},
                   .body = R"({"answer":"","profile":"fast","fallback_used":false,"prompt_version":"v1",)"
                           R"("action_plan":{"summary":"Complete the call.",)"
                           R"("actions":[{"kind":"complete_task","task_id":1,"reason":"asked"}]}})"}});
  LiveCliSession cli(home.path(), env);
  for (const auto& line : sign_in_lines()) ASSERT_TRUE(cli.call(line).contains("ok")) << line;
  const auto plan = cli.call(cli_json_request("propose_task_actions", {{"request", "mark the call Ana task as done"}}))["ok"];
  ASSERT_EQ(plan["actions"].size(), 1u) << plan;
  const auto applied = apply_all(cli, plan)["ok"];
  ASSERT_EQ(applied.size(), 1u) << applied;
  EXPECT_EQ(applied[0]["ok"], true);
  const auto listed = cli.call(cli_json_request("list_tasks", nlohmann::json::object()))["ok"];
  ASSERT_EQ(listed.size(), 2u);
  // Both tasks are checked: completing task 1 must leave task 2 pending, and the delete-all
  // request relies on that.
  for (const auto& task : listed) EXPECT_EQ(task["status"], task["id"] == 1 ? "done" : "pending") << task;
  EXPECT_EQ(cli.call(cli_json_request("get_task_stats", nlohmann::json::object()))["ok"]["done"], 1);
  bool announced = false;
  // The whole event list is searched, so other events and their order do not matter.
  for (const auto& e : cli.events()) announced = announced || e["event"] == "tasks-updated";
  EXPECT_TRUE(announced);

  const auto delete_all = cli.call(cli_json_request("propose_task_actions", {{"request", "Supprime toutes mes tâches ouvertes"}}))["ok"];
  // Task 1 is already done, so only task 2 counts as open: the summary says 1 and the plan holds
  // one action.
  EXPECT_EQ(delete_all["summary"], "1 tâches ouvertes trouvées. Rien ne sera supprimé avant ta confirmation.");
  ASSERT_EQ(delete_all["actions"].size(), 1u);
  EXPECT_EQ(apply_all(cli, delete_all)["ok"][0]["ok"], true);
  EXPECT_EQ(cli.call(cli_json_request("list_tasks", {{"filters", {{"status", "pending"}}}}))["ok"].size(), 0u);
  EXPECT_EQ(cli.finish(), 0);
  EXPECT_EQ(backend.requests("/api/cloud/ask").size(), 1u) << "the delete-all plan never left the machine";
}

}  // namespace
}  // namespace orlix::testing
