/*
 * Gives each agent state its list of offered tools and a one-line debug text. The tool lists are
 * constant arrays chosen by the state's kind, while the debug text comes from visiting the stored
 * variant, so that each state can print its own fields. A new state therefore needs a tool list
 * with a case in the switch, and an overload in DebugText. The small text helpers are shared by
 * those overloads.
 */
#include "orlix/agent/state.h"

#include <fmt/format.h>

#include "orlix/core/quoted.h"

namespace orlix::agent {
namespace {

// The arrays have static storage, so the spans that available_tools returns stay valid after the
// state has changed or gone.
constexpr std::string_view kIdleTools[] = {"start_recording", "search_notes", "show_lists", "get_stats",
                                           "export_notes"};
constexpr std::string_view kListeningTools[] = {"pause_recording", "stop_recording", "cancel_recording",
                                                "get_audio_level"};
constexpr std::string_view kPausedTools[] = {"resume_recording", "stop_recording", "cancel_recording"};
constexpr std::string_view kTranscribingTools[] = {"cancel_processing"};
constexpr std::string_view kProcessingTools[] = {"cancel_processing", "get_progress"};
constexpr std::string_view kWaitingTools[] = {"approve_actions", "reject_actions", "edit_action"};
constexpr std::string_view kExecutingTools[] = {"cancel_execution"};
constexpr std::string_view kCompletedTools[] = {"start_recording", "search_notes", "show_lists"};
constexpr std::string_view kFailedTools[] = {"start_recording", "search_notes", "show_lists", "retry_last"};

// Whole seconds, then the fraction without trailing zeros: "0s", "1.5s", "0.000000001s".
std::string seconds_text(std::chrono::nanoseconds d) {
  const bool negative = d.count() < 0;
  // Magnitude in unsigned arithmetic, so that the most negative count has one too.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(d.count()) : static_cast<std::uint64_t>(d.count());
  // The sign is printed apart from the magnitude, so -0.5 seconds keeps its minus although its
  // whole part is 0. The most negative count prints as "-9223372036.854775808s".
  std::string out = fmt::format("{}{}", negative ? "-" : "", magnitude / 1'000'000'000);
  if (const std::uint64_t fraction = magnitude % 1'000'000'000; fraction != 0) {
    // Padding to nine digits keeps the place value: 50,000,000 ns becomes "050000000", then "05",
    // and the text reads "0.05s".
    std::string digits = fmt::format("{:09}", fraction);
    // The fraction isn't zero here, so a digit other than '0' is found and at least one digit is
    // left.
    digits.erase(digits.find_last_not_of('0') + 1);
    out += '.' + digits;
  }
  return out + 's';
}

std::string action_text(const AgentAction& a) {
  // Doubled braces print as single ones. The type and description are quoted, while params is
  // inserted as it is.
  return fmt::format("AgentAction {{ action_type: {}, description: {}, params: {} }}", text::quoted(a.action_type),
                     text::quoted(a.description), a.params);
}

// A missing output prints as None and a present one as Some(...), so an empty output can be told
// from none.
std::string result_text(const AgentResult& r) {
  return fmt::format("AgentResult {{ summary: {}, actions_executed: {}, output: {} }}", text::quoted(r.summary),
                     r.actions_executed, r.output ? fmt::format("Some({})", *r.output) : std::string("None"));
}

// Called through std::visit, which needs an overload for each alternative; a state added to the
// variant without one doesn't compile.
struct DebugText {
  std::string operator()(const Idle&) const { return "Idle"; }
  std::string operator()(const Listening& s) const {
    // Prints the time since the clock's epoch as seconds, not as a date; None stands for a start
    // that isn't set.
    return fmt::format("Listening {{ started_at: {} }}",
                       s.started_at ? fmt::format("Some({})", seconds_text(s.started_at->time_since_epoch()))
                                    : std::string("None"));
  }
  std::string operator()(const Paused& s) const {
    return fmt::format("Paused {{ duration_so_far: {} }}", seconds_text(s.duration_so_far));
  }
  std::string operator()(const Transcribing& s) const {
    return fmt::format("Transcribing {{ audio_path: {} }}", text::quoted(s.audio_path));
  }
  std::string operator()(const Processing& s) const {
    return fmt::format("Processing {{ task_id: {}, stage: {} }}", s.task_id, stage_name(s.stage));
  }
  std::string operator()(const WaitingForApproval& s) const {
    std::string list;
    for (const auto& a : s.actions) {
      // An action's text is never empty, so an empty list means that this is the first one and
      // needs no separator.
      if (!list.empty()) list += ", ";
      list += action_text(a);
    }
    return fmt::format("WaitingForApproval {{ actions: [{}] }}", list);
  }
  std::string operator()(const Executing& s) const {
    return fmt::format("Executing {{ action_index: {}, total: {} }}", s.action_index, s.total);
  }
  std::string operator()(const Completed& s) const {
    return fmt::format("Completed {{ result: {} }}", result_text(s.result));
  }
  std::string operator()(const Failed& s) const { return fmt::format("Failed {{ error: {} }}", text::quoted(s.error)); }
};

}  // namespace

std::string_view stage_name(ProcessingStage stage) {
  switch (stage) {
    case ProcessingStage::Parsing: return "Parsing";
    case ProcessingStage::Enriching: return "Enriching";
    case ProcessingStage::Formatting: return "Formatting";
  }
  // Only a value outside the enumerators gets here and yields empty text.
  return "";
}

std::span<const std::string_view> AgentState::available_tools() const {
  // There is no default case, so a compiler with switch warnings on can point out a kind left
  // without tools. A value outside the enumerators gets an empty span.
  switch (kind()) {
    case AgentStateKind::Idle: return kIdleTools;
    case AgentStateKind::Listening: return kListeningTools;
    case AgentStateKind::Paused: return kPausedTools;
    case AgentStateKind::Transcribing: return kTranscribingTools;
    case AgentStateKind::Processing: return kProcessingTools;
    case AgentStateKind::WaitingForApproval: return kWaitingTools;
    case AgentStateKind::Executing: return kExecutingTools;
    case AgentStateKind::Completed: return kCompletedTools;
    case AgentStateKind::Failed: return kFailedTools;
  }
  return {};
}

std::string AgentState::debug_text() const { return std::visit(DebugText{}, value_); }

}  // namespace orlix::agent
