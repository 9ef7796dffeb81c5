// The agent's states and the short status label of each, as the capture pipeline writes it into its log lines
// and the tray shows it.
//   display_label(AgentStateKind::Processing, ProcessingStage::Enriching)  // "Enriching..."
// Pure; safe on any thread.
#pragma once

#include <string_view>

namespace orlix::app {

// The agent's states in their declared order; Processing runs in three stages.
enum class AgentStateKind { Idle, Listening, Paused, Transcribing, Processing, WaitingForApproval, Executing,
                            Completed, Failed };
enum class ProcessingStage { Parsing, Enriching, Formatting };

// "Ready", "Recording...", ... (three full stops, not an ellipsis). `stage` matters for Processing only.
std::string_view display_label(AgentStateKind state, ProcessingStage stage = ProcessingStage::Parsing);

}  // namespace orlix::app
