// Ending a dictation's live sessions without their text, each wait bounded to 2 s so that a provider that
// does not answer never holds up a cancel for long. The reason names the caller in the log lines only.
//   abort_live_dictation_session(app, "cancel_dictation");
//   abort_cloud_live_dictation_session(app, "cancel_dictation");
// Blocking (at most 2 s each); never fail.
#pragma once

#include <chrono>
#include <string_view>

#include "app/app_handle.h"

namespace orlix::dictation {

inline constexpr std::chrono::seconds kLiveAbortLimit{2};

// Takes and drops the direct slot's session: "Aborted live dictation session ({reason})" when one ran, nothing
// without a slot or a session, a warning when the 2 s pass first.
void abort_live_dictation_session(app::AppHandle& app, std::string_view reason);
// Aborts the relayed session: "Aborted cloud-live dictation session ({reason})" also when none ran, a warning
// when the 2 s pass first.
void abort_cloud_live_dictation_session(app::AppHandle& app, std::string_view reason);

}  // namespace orlix::dictation
