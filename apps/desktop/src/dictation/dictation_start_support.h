// The small checks and bounded waits that keep a dictation's live start safe while the user speaks: the start
// may be overtaken by a stop, a cancel, a newer dictation, an account switch or a privacy change, and it never
// waits long for a token or the vocabulary.
//   if (!live_startup_still_current(state, stamp)) return;   // before and after every wait
//   auto [token, waited_ms] = wait_for_capture_access_token(state, stamp.owner, 2500ms);
// Safe from any thread; the two waits block.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.h"
#include "app/capture_coordinator.h"
#include "orlix/core/timestamp.h"

namespace orlix::dictation {

// What a scheduled live start recorded when the dictation began.
struct LiveStartupStamp {
  std::uint64_t dictation_generation = 0;
  std::uint64_t capture_generation = 0;  // moved by every start, stop, cancel and privacy revocation
  std::uint64_t privacy_generation = 0;
  app::CaptureOwnerContext owner;
};

// True while every counter still holds its recorded value, neither offline-only nor confirm-each-call is on,
// the signed-in account and sign-in session are the capture's, and a dictation session exists that is not
// stopping.
bool live_startup_still_current(const app::AppState& state, const LiveStartupStamp& stamp);

// True when a dictation session that is not stopping exists and began exactly (to the nanosecond) at
// `started_at`.
bool dictation_session_still_current(const app::AppState& state, time::Timestamp started_at);

struct CaptureAccessToken {
  std::optional<std::string> token;
  std::uint64_t waited_ms = 0;
};

// The backend token of the capture's sign-in session: none and 0 ms at once after an account switch; a cached
// one at once; else the first one within `limit` of the state's steady clock.
CaptureAccessToken wait_for_capture_access_token(const app::AppState& state, const app::CaptureOwnerContext& owner,
                                                 std::chrono::milliseconds limit);

// The owner's custom vocabulary built within 150 ms; none (with a log line naming `label`) when the build
// takes longer or cannot reach the database. An empty list is a result.
std::optional<std::vector<std::string>> build_dictation_vocabulary_with_budget(app::AppHandle& app,
                                                                               std::string_view label,
                                                                               const std::string& owner_key);

// Nothing while the privacy counter still holds `captured`; else "Privacy settings changed while processing.
// The saved audio remains queued for a safe retry.".
std::optional<std::string> ensure_privacy_generation_current(const app::AppState& state, std::uint64_t captured);

}  // namespace orlix::dictation
