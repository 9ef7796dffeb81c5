// Turns one dictation's transcript into the text pasted into the focused application. The preset, cleanup
// rules, tone and custom instructions come from the user's settings and the captured context; the local AI
// processor (when the state holds one) or else the backend rewrites the text for its target, and when neither
// gives a result the transcript goes out unchanged, so a dictation is always delivered. Nothing is sent out
// while offline-only or confirm-each-call is on.
//   auto outcome = dictation::format_dictation_text(app, {.transcript = text, .run_id = run_id});
//   if (!outcome) return outcome.error();   // only the privacy message
// Every provider call holds the read side of the privacy-operation lock and is fenced by the privacy generation
// of the dictation's start; the backend call also by its account, and runs under a timeout that abandons it.
// Blocking (the network, the model): run it where a thread may wait, never on the task pool.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "app/capture_coordinator.h"
#include "app/cursor_context.h"
#include "dictation/dictation_format_outcome.h"
#include "orlix/core/expected.h"

namespace orlix::dictation {

struct DictationFormatRequest {
  std::string_view transcript;
  std::string_view run_id;  // ties the log lines of one dictation together
  std::optional<app::CursorContext> cursor_context;
  std::optional<std::string> requested_mode;  // free text; see normalize_requested_dictation_mode()
  // The privacy generation and the account the dictation began under; absent: the current ones.
  std::optional<std::uint64_t> expected_privacy_generation;
  std::optional<app::CaptureOwnerContext> expected_account;
};

// The backend's time for one attempt: 8 s with an application value (6 s without) plus a second per 350
// characters, at most 30 s.
std::chrono::seconds dictation_backend_timeout(std::size_t input_chars, bool has_app_value);

// The formatted text, or the raw one when every provider failed, was skipped or timed out. The only error is
// "Privacy settings changed while processing. The saved audio remains queued for a safe retry.", when the
// privacy generation moved. `stop` abandons a backend call in flight.
Expected<DictationFormatOutcome, std::string> format_dictation_text(const app::AppHandle& app,
                                                                    const DictationFormatRequest& request,
                                                                    std::stop_token stop = {});

}  // namespace orlix::dictation
