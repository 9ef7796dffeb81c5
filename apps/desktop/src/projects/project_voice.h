// A spoken or typed request about projects, applied at once: the backend's extraction in its project mode
// turns it into command lines (project_voice_commands.h); signed out, with outbound text barred by the
// privacy switches, after a failed call or when no line is usable, a create-project phrase of the request
// is looked for instead. Before the first write the signed-in account must still be the one of the start;
// the session-transition lock is then held shared until the last write, so a sign-in change waits for it.
//   auto result = apply_project_voice_text(state, "Create project Alpha.", stop);
// Blocks on the network and the database: call it from the blocking pool.
#pragma once

#include <stop_token>
#include <string_view>

#include "app/app_state.h"
#include "projects/project_failure.h"
#include "records/project_voice_result.h"

namespace orlix::projects {

inline constexpr std::string_view kProjectVoiceAccountChanged =
    "The signed-in account changed. Try the project command again.";

// Every command is applied in order, a failed one recorded without stopping the others. Fails only with
// kProjectVoiceAccountChanged, when the owner key or the session generation moved meanwhile; nothing is
// written then.
ProjectResult<records::ProjectVoiceResult> apply_project_voice_text(const app::AppState& state, std::string_view text,
                                                     std::stop_token stop);

}  // namespace orlix::projects
