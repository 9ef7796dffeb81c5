// The automatic dictation-history entry of a delivered dictation: one `dictations` row with the raw and the
// formatted text, what the formatting found and the application the text went to, unless the user turned the
// history off ("dictationHistoryEnabled" reads as off) or a text is blank. The same dictation saved again within
// 90 seconds returns the earlier row instead of a second one (the repository's repeat rule, by content hash).
//   if (auto failed = dictation::save_dictation_history(state, owner_key, raw, outcome, context))
//     log::warn(kDictationTarget, "{}", failed->text());   // delivery goes on
// Blocks on the database.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/cursor_context.h"
#include "dictation/dictation_failure.h"
#include "dictation/dictation_format_outcome.h"

namespace orlix::dictation {

inline constexpr std::string_view kDictationHistoryEnabledKey = "dictationHistoryEnabled";

// Nothing when stored, matched as a repeat or deliberately skipped; otherwise a Store failure, "Failed to save
// dictation history: {}" with the database error as its cause. The row is stored under `owner_key`; its
// confidence is the outcome's clamped to 0..1 (a NaN stays), its content type "other" when blank, its source
// the context's application name and identifier.
std::optional<DictationFailure> save_dictation_history(const app::AppState& state, std::string_view owner_key,
                                                      std::string_view raw_text,
                                                      const DictationFormatOutcome& outcome,
                                                      const std::optional<app::CursorContext>& context);

}  // namespace orlix::dictation
