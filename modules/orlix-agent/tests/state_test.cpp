/*
 * Checks the agent's states, the texts of its errors, its latency metrics and the empty registry.
 * The state, error and registry tests work on values alone; the metrics tests use a steady clock
 * moved by hand, so that durations and uptime come out exact. For the metrics, the start time is
 * given at construction, samples arrive directly or through a LatencyTimer, and a snapshot works
 * out averages and rates for the moment it is given.
 */
#include "orlix/agent/state.h"

#include <gtest/gtest.h>

#include <vector>

#include "orlix/agent/error.h"
#include "orlix/agent/metrics.h"
#include "orlix/agent/registry.h"
#include "orlix/core/testing/manual_steady_clock.h"

namespace orlix::agent {
namespace {

using std::chrono::milliseconds;
using Tools = std::vector<std::string_view>;

// Copies the tools into a vector, so that two lists compare element by element and their order
// counts.
Tools tools_of(const AgentState& s) {
  const auto span = s.available_tools();
  return Tools(span.begin(), span.end());
}

TEST(AgentState, ToolsDependOnTheAlternativeOnly) {
  // Each state has its own list, in the order expected from available_tools. The fields are filled
  // with arbitrary values because they must not change the result.
  const struct {
    AgentState state;
    Tools tools;
  } cases[] = {
      {Idle{}, {"start_recording", "search_notes", "show_lists", "get_stats", "export_notes"}},
      {Listening{}, {"pause_recording", "stop_recording", "cancel_recording", "get_audio_level"}},
      {Paused{}, {"resume_recording", "stop_recording", "cancel_recording"}},
      {Transcribing{"/tmp/a.wav"}, {"cancel_processing"}},
      {Processing{12, ProcessingStage::Formatting}, {"cancel_processing", "get_progress"}},
      {WaitingForApproval{}, {"approve_actions", "reject_actions", "edit_action"}},
      {Executing{1, 3}, {"cancel_execution"}},
      {Completed{}, {"start_recording", "search_notes", "show_lists"}},
      {Failed{"boom"}, {"start_recording", "search_notes", "show_lists", "retry_last"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state.debug_text());
    EXPECT_EQ(tools_of(c.state), c.tools);
  }
  // Same alternative with another task id and stage: the tools must stay the same.
  EXPECT_EQ(tools_of(Processing{1, ProcessingStage::Parsing}), tools_of(Processing{99, ProcessingStage::Enriching}));
}

TEST(AgentState, DebugTextShowsTheNameAndFields) {
  // 3600 s plus 500 ms after the clock's zero, printed as `3600.5s`.
  const auto instant = time::SteadyClock::time_point{} + std::chrono::seconds(3600) + milliseconds(500);
  // Durations print in seconds without trailing zeros: 12000 ms is `12s` and one nanosecond is
  // `0.000000001s`. Plain texts are quoted and escaped, so the real tab in "Buy\tmilk" comes out
  // as a backslash and a t. `params` and `output` hold JSON and are put in as they are, without
  // quotes or escapes.
  const struct {
    AgentState state;
    std::string text;
  } cases[] = {
      {Idle{}, "Idle"},
      {Listening{}, "Listening { started_at: None }"},
      {Listening{instant}, "Listening { started_at: Some(3600.5s) }"},
      {Paused{milliseconds(12000)}, "Paused { duration_so_far: 12s }"},
      {Paused{std::chrono::nanoseconds(1)}, "Paused { duration_so_far: 0.000000001s }"},
      {Transcribing{"/tmp/say \"hi\".wav"}, R"(Transcribing { audio_path: "/tmp/say \"hi\".wav" })"},
      {Processing{12, ProcessingStage::Parsing}, "Processing { task_id: 12, stage: Parsing }"},
      {Processing{-3, ProcessingStage::Enriching}, "Processing { task_id: -3, stage: Enriching }"},
      {WaitingForApproval{}, "WaitingForApproval { actions: [] }"},
      {WaitingForApproval{{{"add_task", "Buy\tmilk", R"({"list":"groceries"})"}, {"noop", "", "null"}}},
       R"(WaitingForApproval { actions: [AgentAction { action_type: "add_task", description: "Buy\tmilk", )"
       R"(params: {"list":"groceries"} }, AgentAction { action_type: "noop", description: "", params: null }] })"},
      {Executing{1, 3}, "Executing { action_index: 1, total: 3 }"},
      {Completed{{"done", 2, std::nullopt}},
       R"(Completed { result: AgentResult { summary: "done", actions_executed: 2, output: None } })"},
      {Completed{{"ok", 0, R"([1,2])"}},
       R"(Completed { result: AgentResult { summary: "ok", actions_executed: 0, output: Some([1,2]) } })"},
      {Failed{"line\nbreak"}, R"(Failed { error: "line\nbreak" })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.state.debug_text(), c.text);
  }
}

TEST(AgentState, KindFollowsTheDeclaredOrder) {
  // A state built without arguments is Idle, so a new state needs no further setup.
  EXPECT_EQ(AgentState().kind(), AgentStateKind::Idle);
  EXPECT_EQ(AgentState(Executing{}).kind(), AgentStateKind::Executing);
  // Failed is the last alternative in the tables above, so with Idle and Executing this samples
  // the start, the later part and the end of the order.
  EXPECT_EQ(AgentState(Failed{}).kind(), AgentStateKind::Failed);
}

TEST(AgentError, DisplayTexts) {
  using K = AgentError::Kind;
  // The budget text shows the used units before the limit, and 4294967295 checks that the limit is
  // printed as unsigned. A caller's message is added after the kind's prefix unchanged: `{}` stays
  // `{}` and isn't taken as a format placeholder.
  const struct {
    AgentError error;
    const char* text;
  } cases[] = {
      {AgentError::microphone_permission_denied(),
       "Please grant microphone permission in System Settings > Privacy > Microphone"},
      {AgentError::daily_budget_exceeded(100, 100),
       "Daily API budget exceeded (100/100 units). Resets tomorrow or increase in Settings."},
      {AgentError::daily_budget_exceeded(99, 4294967295u),
       "Daily API budget exceeded (99/4294967295 units). Resets tomorrow or increase in Settings."},
      {AgentError::rate_limited(), "Too many requests. Please wait a moment and try again."},
      {AgentError::command_not_understood("start recording"), "Couldn't understand the command. Try: 'start recording'"},
      {AgentError::no_microphone(), "No microphone found. Please connect a microphone and try again."},
      {AgentError::recording_too_short(2), "Recording too short (minimum 2s). Please record longer."},
      {AgentError::invalid_transition("pause", "idle", "Start a recording first."),
       "Cannot pause while idle. Start a recording first."},
      {AgentError::network_unavailable(), "Network unavailable, retrying..."},
      {AgentError::service_unavailable(), "Service temporarily unavailable, retrying..."},
      {AgentError::timeout(), "Request timed out, retrying..."},
      {AgentError::with_message(K::Database, "locked"), "Database error: locked"},
      {AgentError::with_message(K::Configuration, "x"), "Configuration error: x"},
      {AgentError::with_message(K::TaskQueue, "full"), "Task queue error: full"},
      {AgentError::with_message(K::StateMachine, "stuck"), "State machine error: stuck"},
      {AgentError::with_message(K::Internal, "{}"), "Internal error: {}"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
}

TEST(AgentMetrics, LatenciesSetMinimumMaximumAndAverage) {
  time::testing::ManualSteadyClock clock;
  AgentMetrics metrics(clock.now());
  // Before the first sample the minimum holds a marker value rather than 0, since 0 is a latency
  // that can really occur.
  EXPECT_EQ(metrics.min_latency_ms(), AgentMetrics::kNoLatency);
  auto empty = metrics.snapshot(clock.now());
  // With no samples there is nothing to divide by: the average is 0 and the success rate counts as
  // full.
  EXPECT_EQ(empty.avg_latency_ms, 0.0);
  EXPECT_EQ(empty.success_rate, 100.0);

  auto timer = LatencyTimer::start(clock);
  // 250.9 ms is recorded as 250, because the part below a millisecond is cut off and not rounded.
  clock.advance(milliseconds(250) + std::chrono::microseconds(900));
  // Recording is called on the moved timer, which is meant for one measurement; don't use it
  // afterwards.
  std::move(timer).record(metrics, true);
  EXPECT_EQ(metrics.min_latency_ms(), 250u) << "the first latency sets both ends";
  EXPECT_EQ(metrics.max_latency_ms(), 250u);

  metrics.record(100, true);
  EXPECT_EQ(metrics.min_latency_ms(), 100u);
  EXPECT_EQ(metrics.max_latency_ms(), 250u) << "a smaller value lowers only the minimum";

  // Zero counts as a real sample and becomes the new minimum.
  metrics.record(0, false);  // a failure before the call started
  metrics.record(50, true);
  EXPECT_EQ(metrics.min_latency_ms(), 0u);
  EXPECT_EQ(metrics.latency_samples(), 4u) << "a failure adds a sample";
  // 250 + 100 + 0 + 50 = 400; divided by four samples this gives the average of 100 below.
  EXPECT_EQ(metrics.total_latency_ms(), 400u);
  clock.advance(std::chrono::seconds(90));
  const auto s = metrics.snapshot(clock.now());
  EXPECT_EQ(s.tasks_completed, 3u);
  EXPECT_EQ(s.tasks_failed, 1u);
  // Three of four tasks succeeded. 75 and 100 are exact as floating-point values, so plain
  // equality works.
  EXPECT_EQ(s.success_rate, 75.0);
  EXPECT_EQ(s.avg_latency_ms, 100.0);
  // The clock has moved 90.2509 s since the metrics were built, and uptime keeps whole seconds.
  EXPECT_EQ(s.uptime_secs, 90u);
  // A time before the start gives 0; an unsigned difference would otherwise wrap round to a huge
  // uptime.
  EXPECT_EQ(metrics.snapshot(clock.now() - std::chrono::hours(1)).uptime_secs, 0u) << "a clock read earlier";
}

TEST(AgentMetrics, TimerOfAClockThatWentBackRecordsZero) {
  time::testing::ManualSteadyClock clock;
  AgentMetrics metrics(clock.now());
  auto timer = LatencyTimer::start(clock);
  // The timer's end now lies 5 ms before its start. The latency must become 0, not a wrapped value
  // that would stay as the maximum, and the failure is still counted.
  clock.advance(-milliseconds(5));
  std::move(timer).record(metrics, false);
  EXPECT_EQ(metrics.max_latency_ms(), 0u);
  EXPECT_EQ(metrics.snapshot(clock.now()).tasks_failed, 1u);
}

TEST(AgentRegistry, StartsEmptyWithTaskNumberOne) {
  AgentRegistry registry;
  EXPECT_EQ(registry.agent_count(), 0u);
  EXPECT_EQ(registry.task_count(), 0u);
  // Numbering starts at 1, so 0 is not the number of the first task.
  EXPECT_EQ(registry.next_task_id(), 1u);
}

}  // namespace
}  // namespace orlix::agent
