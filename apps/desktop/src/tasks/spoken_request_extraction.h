// The backend's extraction of a short spoken or typed request in one of its modes ("task_voice",
// "project_voice"), asked only when it may be: signed in, and the privacy switches let the words out.
//   auto asked = tasks::extract_spoken_request(state, text, "task_voice", stop);
//   if (!asked) ...local rules...;  else if (!*asked) ...log asked->error(), local rules...;  else use **asked.
// Blocks on the network: call from the blocking pool.
#pragma once

#include <optional>
#include <stop_token>
#include <string_view>

#include "app/app_state.h"
#include "cloud/cloud_error.h"
#include "cloud/cloud_extract_result.h"
#include "orlix/core/expected.h"

namespace orlix::tasks {

using SpokenRequestExtraction = Expected<cloud::CloudExtractResult, cloud::CloudError>;

// None when the backend may not be asked (no access token, offline-only or confirm-each-call); otherwise its
// reply or its failure. The request carries today's local date as its reference date.
std::optional<SpokenRequestExtraction> extract_spoken_request(const app::AppState& state, std::string_view text,
                                                              std::string_view mode, std::stop_token stop);

}  // namespace orlix::tasks
