// Candidate tasks of a short spoken or typed request, stored nowhere: the backend's extraction in its task
// mode when it may be asked (signed in, and the privacy switches let the words out), else, and when it fails
// or finds nothing usable, the local rule-based extractor.
//   auto proposals = tasks::extract_task_proposals(state, "remind me to call Ana tomorrow", stop);
// Blocks on the network: call from the blocking pool.
#pragma once

#include <stop_token>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "orlix/ai/action_item_conversions.h"

namespace orlix::tasks {

inline constexpr std::string_view kQuickExtractorSource = "quick-extractor";

// Never fails; empty for a blank text, without a request. A cloud reply without usable items counts as "no
// tasks" when it classes the request as a task, and falls back to the local extractor otherwise.
std::vector<ai::ExtractedTaskProposal> extract_task_proposals(const app::AppState& state, std::string_view text,
                                                              std::stop_token stop);

// The local extractor's proposals of `text`: due dates as "%Y-%m-%d", source kQuickExtractorSource.
std::vector<ai::ExtractedTaskProposal> quick_task_proposals(const time::Clock& clock, std::string_view text);

}  // namespace orlix::tasks
