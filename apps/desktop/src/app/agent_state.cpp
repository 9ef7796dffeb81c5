/*
 * Maps an agent state, and for Processing its stage as well, to a fixed label.
 */
#include "app/agent_state.h"

namespace orlix::app {

std::string_view display_label(AgentStateKind state, ProcessingStage stage) {
  switch (state) {
    case AgentStateKind::Idle: return "Ready";
    case AgentStateKind::Listening: return "Recording...";
    case AgentStateKind::Paused: return "Paused";
    case AgentStateKind::Transcribing: return "Transcribing...";
    case AgentStateKind::Processing:
      switch (stage) {
        case ProcessingStage::Parsing: return "Parsing...";
        case ProcessingStage::Enriching: return "Enriching...";
        case ProcessingStage::Formatting: return "Formatting...";
      }
      // Reached when `stage` matches no case above; without it control would fall through to
      // "Review actions".
      break;
    case AgentStateKind::WaitingForApproval: return "Review actions";
    case AgentStateKind::Executing: return "Executing...";
    case AgentStateKind::Completed: return "Done";
    case AgentStateKind::Failed: return "Failed";
  }
  // The empty label covers values outside the cases.
  return "";
}

}  // namespace orlix::app
