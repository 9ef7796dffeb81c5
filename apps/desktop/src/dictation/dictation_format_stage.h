// The format stage of a dictation's stop: the formatter within the adaptive budget of the transcript's
// length when AI formatting is wanted, allowed by the privacy settings and the dictation's account is still
// signed in; the raw transcript otherwise, after a formatter failure or once the budget has passed.
//   auto stage = run_dictation_format_stage(app, {.transcript = text, .run_id = id, .target = target, ...});
// Blocks up to the budget (35 s at most): run it on the blocking pool.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/app_handle.h"
#include "app/capture_coordinator.h"
#include "app/cursor_context.h"
#include "dictation/dictation_format_outcome.h"

namespace orlix::dictation {

struct FormatStageRequest {
  std::string_view transcript;
  std::string_view run_id;
  const std::optional<app::CursorContext>& target;
  const app::CaptureOwnerContext& owner;  // the dictation's account
  std::uint64_t privacy_generation = 0;   // as the stop began
  bool format_with_ai = true;
};

struct FormatStageResult {
  DictationFormatOutcome outcome;
  std::int64_t elapsed_ms = 0;
};

// Never fails: every way out of the formatter ends in a text to deliver. Logs the stage's timing line and
// the chosen payload's line.
FormatStageResult run_dictation_format_stage(const app::AppHandle& app, const FormatStageRequest& request);

}  // namespace orlix::dictation
