// The voice agent's run state: nine alternatives, the tools offered in each, and the debug text that error
// messages show.
//   agent::AgentState s = agent::Processing{.task_id = 12, .stage = agent::ProcessingStage::Parsing};
//   s.available_tools();  // {"cancel_processing", "get_progress"}
//   s.debug_text();       // "Processing { task_id: 12, stage: Parsing }"
// A value: readers take copies. Pure functions; safe on any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orlix/core/steady_clock.h"

namespace orlix::agent {

// The alternatives in declared order; Processing runs in three stages.
enum class AgentStateKind { Idle, Listening, Paused, Transcribing, Processing, WaitingForApproval, Executing,
                            Completed, Failed };
enum class ProcessingStage { Parsing, Enriching, Formatting };

// One action proposed for approval. `params` is compact JSON text.
struct AgentAction {
  std::string action_type;
  std::string description;
  std::string params = "null";
  friend bool operator==(const AgentAction&, const AgentAction&) = default;
};

// The outcome of a completed task. `output` is compact JSON text.
struct AgentResult {
  std::string summary;
  std::uint64_t actions_executed = 0;
  std::optional<std::string> output;
  friend bool operator==(const AgentResult&, const AgentResult&) = default;
};

struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct Listening {
  std::optional<time::SteadyClock::time_point> started_at;
  friend bool operator==(const Listening&, const Listening&) = default;
};
struct Paused {
  std::chrono::nanoseconds duration_so_far{0};
  friend bool operator==(const Paused&, const Paused&) = default;
};
struct Transcribing {
  std::filesystem::path audio_path;
  friend bool operator==(const Transcribing&, const Transcribing&) = default;
};
struct Processing {
  std::int64_t task_id = 0;
  ProcessingStage stage = ProcessingStage::Parsing;
  friend bool operator==(const Processing&, const Processing&) = default;
};
struct WaitingForApproval {
  std::vector<AgentAction> actions;
  friend bool operator==(const WaitingForApproval&, const WaitingForApproval&) = default;
};
struct Executing {
  std::uint64_t action_index = 0;
  std::uint64_t total = 0;
  friend bool operator==(const Executing&, const Executing&) = default;
};
struct Completed {
  AgentResult result;
  friend bool operator==(const Completed&, const Completed&) = default;
};
struct Failed {
  std::string error;
  friend bool operator==(const Failed&, const Failed&) = default;
};

class AgentState {
 public:
  // Same order as AgentStateKind.
  using Variant = std::variant<Idle, Listening, Paused, Transcribing, Processing, WaitingForApproval, Executing,
                               Completed, Failed>;

  AgentState() = default;
  template <class Alternative>
    requires std::is_constructible_v<Variant, Alternative>
  AgentState(Alternative value) : value_(std::move(value)) {}  // NOLINT: implicit by design

  AgentStateKind kind() const { return static_cast<AgentStateKind>(value_.index()); }
  const Variant& value() const { return value_; }

  // The tool names offered in this state, in their fixed order; they depend on the alternative only.
  std::span<const std::string_view> available_tools() const;

  // Idle as "Idle"; every other alternative as its name, " { ", its fields as "name: value" joined by ", ",
  // and " }". Numbers in decimal, texts and paths quoted with escapes, absent values as None and present ones
  // as Some(value), lists in brackets, records by name with their fields in braces, stages by name, durations
  // and monotonic instants as seconds ("1.5s"), JSON as its compact text.
  std::string debug_text() const;

  friend bool operator==(const AgentState&, const AgentState&) = default;

 private:
  Variant value_;
};

std::string_view stage_name(ProcessingStage stage);  // "Parsing", "Enriching", "Formatting"

}  // namespace orlix::agent
