#include <gtest/gtest.h>

#include "app/testing/log_capture.h"
#include "support/test_app.h"

namespace orlix::commands {
namespace {

using orlix::testing::TestApp;

void set_state(TestApp& app, agent::AgentState state) { *app.handle.state->agent().state().write() = std::move(state); }

TEST(AgentCommands, StateActionsAndReset) {
  TestApp app;
  EXPECT_EQ(app.call("get_agent_state", "{}"),
            R"(ok:{"state":"idle","description":"Ready for input","isBusy":false,"taskId":null})");
  EXPECT_EQ(app.call("get_available_actions", "{}"),
            R"(ok:["start_recording","search_notes","show_lists","get_stats","export_notes"])");
  EXPECT_EQ(app.call("can_perform_action", R"({"action":"start_recording"})"), "ok:true");
  EXPECT_EQ(app.call("can_perform_action", R"({"action":"approve_actions"})"),
            "err:Action 'approve_actions' not available in current state: Idle");
  EXPECT_EQ(app.call("can_perform_action", R"({"action":"Start_Recording"})").substr(0, 4), "err:")
      << "names compare exactly";

  set_state(app, agent::Processing{12, agent::ProcessingStage::Parsing});
  EXPECT_EQ(app.call("get_agent_state", "{}"),
            R"(ok:{"state":"processing","description":"Processing with AI","isBusy":true,"taskId":12})");
  EXPECT_EQ(app.call("get_available_actions", "{}"), R"(ok:["cancel_processing","get_progress"])");
  EXPECT_EQ(app.call("can_perform_action", R"({"action":"start_recording"})"),
            "err:Action 'start_recording' not available in current state: Processing { task_id: 12, stage: Parsing }");

  set_state(app, agent::Listening{});
  EXPECT_EQ(app.call("can_perform_action", R"({"action":"start_recording"})"),
            "err:Action 'start_recording' not available in current state: Listening { started_at: None }");

  app::testing::LogCapture log("orlix_desktop::commands::agent");
  EXPECT_EQ(app.call("reset_agent_state", "{}"), "ok:null");
  EXPECT_EQ(log.messages(), std::vector<std::string>{"Agent state reset to Idle"});
  EXPECT_EQ(app.call("get_agent_state", "{}"),
            R"(ok:{"state":"idle","description":"Ready for input","isBusy":false,"taskId":null})");
  EXPECT_EQ(app.call("can_perform_action", "{}"),
            "err:invalid args `action` for command `can_perform_action`: command can_perform_action missing "
            "required key action");
}

TEST(AgentCommands, EveryStateHasItsRow) {
  const struct {
    agent::AgentState state;
    const char* reply;
  } cases[] = {
      {agent::Listening{}, R"({"state":"listening","description":"Recording audio","isBusy":true,"taskId":null})"},
      {agent::Paused{}, R"({"state":"paused","description":"Recording paused","isBusy":false,"taskId":null})"},
      {agent::Transcribing{"/a.wav"},
       R"({"state":"transcribing","description":"Converting speech to text","isBusy":true,"taskId":null})"},
      {agent::WaitingForApproval{},
       R"({"state":"waiting_for_approval","description":"Waiting for user approval","isBusy":false,"taskId":null})"},
      {agent::Executing{0, 2},
       R"({"state":"executing","description":"Executing approved actions","isBusy":true,"taskId":null})"},
      {agent::Completed{}, R"({"state":"completed","description":"Task completed","isBusy":false,"taskId":null})"},
      {agent::Failed{"x"}, R"({"state":"failed","description":"Task failed","isBusy":false,"taskId":null})"},
  };
  TestApp app;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    set_state(app, c.state);
    EXPECT_EQ(app.call("get_agent_state", "{}"), std::string("ok:") + c.reply);
  }
}

TEST(AgentCommands, BudgetStatusFollowsTheGate) {
  TestApp app;
  auto& gate = *app.handle.state->agent().api_gate();
  EXPECT_EQ(app.call("get_budget_status", "{}"),
            R"(ok:{"dailyLimit":100,"dailyUsage":0,"usagePercent":0.0,"isExceeded":false,"rpmLimit":60,"rpmAvailable":60})");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(gate.check(1));
  gate.record_usage(25);
  EXPECT_EQ(app.call("get_budget_status", "{}"),
            R"(ok:{"dailyLimit":100,"dailyUsage":25,"usagePercent":25.0,"isExceeded":false,"rpmLimit":60,"rpmAvailable":57})");
  gate.record_usage(75);
  app.steady.advance(std::chrono::seconds(2));
  EXPECT_EQ(app.call("get_budget_status", "{}"),
            R"(ok:{"dailyLimit":100,"dailyUsage":100,"usagePercent":100.0,"isExceeded":true,"rpmLimit":60,"rpmAvailable":59})")
      << "the status refills but takes nothing";
  app.clock.set(*time::parse_rfc3339("2025-04-01T00:00:00Z"));
  EXPECT_EQ(app.call("get_budget_status", "{}"),
            R"(ok:{"dailyLimit":100,"dailyUsage":0,"usagePercent":0.0,"isExceeded":false,"rpmLimit":60,"rpmAvailable":59})")
      << "a new UTC day";
}

TEST(AgentCommands, AZeroLimitIsExhaustedFromTheStart) {
  TestApp app(nullptr, "[budget]\ndaily_limit = 0\nrequests_per_minute = 5\n");
  EXPECT_EQ(app.call("get_budget_status", "{}"),
            R"(ok:{"dailyLimit":0,"dailyUsage":0,"usagePercent":100.0,"isExceeded":true,"rpmLimit":5,"rpmAvailable":5})");
}

TEST(AgentCommands, MetricsReportTheCounters) {
  TestApp app;
  EXPECT_EQ(app.call("get_agent_metrics", "{}"),
            R"(ok:{"tasksCreated":0,"tasksCompleted":0,"tasksFailed":0,"tasksCancelled":0,"queueDepth":0,)"
            R"("avgLatencyMs":0.0,"successRate":100.0,"uptimeSecs":0})");
  auto& metrics = *app.handle.state->agent().metrics();
  metrics.record(100, true);
  metrics.record(200, true);
  metrics.record(300, true);
  metrics.record(0, false);
  app.steady.advance(std::chrono::milliseconds(90500));
  EXPECT_EQ(app.call("get_agent_metrics", "{}"),
            R"(ok:{"tasksCreated":0,"tasksCompleted":3,"tasksFailed":1,"tasksCancelled":0,"queueDepth":0,)"
            R"("avgLatencyMs":150.0,"successRate":75.0,"uptimeSecs":90})");
}

}  // namespace
}  // namespace orlix::commands
