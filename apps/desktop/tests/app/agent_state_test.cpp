/*
 * Pins the label of each listed agent state with a table of state, stage and expected text. In
 * this table the stage matters only while processing: Completed reads "Done" under both Parsing
 * and Formatting, and Failed keeps its label under Enriching.
 */
#include "app/agent_state.h"

#include <gtest/gtest.h>

namespace orlix::app {
namespace {

TEST(AgentStateTest, LabelOfEachState) {
  struct Case {
    AgentStateKind state;
    ProcessingStage stage;
    const char* label;
  };
  const Case cases[] = {
      {AgentStateKind::Idle, ProcessingStage::Parsing, "Ready"},
      {AgentStateKind::Listening, ProcessingStage::Parsing, "Recording..."},
      {AgentStateKind::Paused, ProcessingStage::Parsing, "Paused"},
      {AgentStateKind::Transcribing, ProcessingStage::Parsing, "Transcribing..."},
      {AgentStateKind::Processing, ProcessingStage::Parsing, "Parsing..."},
      {AgentStateKind::Processing, ProcessingStage::Enriching, "Enriching..."},
      {AgentStateKind::Processing, ProcessingStage::Formatting, "Formatting..."},
      {AgentStateKind::WaitingForApproval, ProcessingStage::Parsing, "Review actions"},
      {AgentStateKind::Executing, ProcessingStage::Parsing, "Executing..."},
      {AgentStateKind::Completed, ProcessingStage::Parsing, "Done"},
      {AgentStateKind::Completed, ProcessingStage::Formatting, "Done"},
      {AgentStateKind::Failed, ProcessingStage::Enriching, "Failed"},
  };
  for (const auto& c : cases) {
    // Names the failing row by its expected label; the two "Done" rows share one trace, so there
    // the compared values say no more than that one of them failed.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(display_label(c.state, c.stage), c.label);
  }
}

}  // namespace
}  // namespace orlix::app
