// The dictation formatter raced against a time budget: the call runs on a thread of its own and is told to
// stop when the budget passes first (or the runtime shuts down), so a slow backend never holds a paste back;
// its late result is dropped. Both the stop road and format-and-paste deliver the raw text in that case.
//   auto formatted = format_dictation_within(app, {.transcript = text, .run_id = id}, std::chrono::seconds(8));
//   if (!formatted) ...              // the budget passed
//   else if (!*formatted) ...        // the formatter's own error
// Blocks up to `budget` on the state's steady clock: call it where a thread may wait.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/app_handle.h"
#include "dictation/dictation_formatter.h"

namespace orlix::dictation {

using FormatCallResult = Expected<DictationFormatOutcome, std::string>;

// The formatter's answer to `request`, or nothing when `budget` passed first. The request's texts are copied,
// so the abandoned call never reads the caller's memory.
std::optional<FormatCallResult> format_dictation_within(const app::AppHandle& app,
                                                        const DictationFormatRequest& request,
                                                        std::chrono::seconds budget);

}  // namespace orlix::dictation
