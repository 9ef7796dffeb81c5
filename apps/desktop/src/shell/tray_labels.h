// The short status label of each agent state, as the capture pipeline writes it into its log lines, and the
// tray's fixed texts.
//   display_label(AgentStateKind::Processing, ProcessingStage::Enriching)  // "Enriching..."
// Pure; safe on any thread.
#pragma once

#include <string_view>

namespace orlix::shell {

inline constexpr std::string_view kTrayId = "orlix-tray";
inline constexpr std::string_view kTrayTooltip = "ORLIX";

// The agent's states in their declared order; Processing runs in three stages.
enum class AgentStateKind { Idle, Listening, Paused, Transcribing, Processing, WaitingForApproval, Executing,
                            Completed, Failed };
enum class ProcessingStage { Parsing, Enriching, Formatting };

// "Ready", "Recording...", ... (three full stops, not an ellipsis). `stage` matters for Processing only.
std::string_view display_label(AgentStateKind state, ProcessingStage stage = ProcessingStage::Parsing);

}  // namespace orlix::shell
