// The short status label of each agent state (orlix/agent/state.h), as the capture pipeline writes it into its
// log lines and the tray shows it.
//   display_label(AgentStateKind::Processing, ProcessingStage::Enriching)  // "Enriching..."
// Pure; safe on any thread.
#pragma once

#include <string_view>

#include "orlix/agent/state.h"

namespace orlix::app {

using agent::AgentStateKind;
using agent::ProcessingStage;

// "Ready", "Recording...", ... (three full stops, not an ellipsis). `stage` matters for Processing only.
std::string_view display_label(AgentStateKind state, ProcessingStage stage = ProcessingStage::Parsing);

}  // namespace orlix::app
