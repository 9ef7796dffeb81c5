// The fidelity guard of dictation formatting: decides whether the model's formatted text dropped too much of
// what was said, or invented a list the speaker never dictated, so that a cleanup-only rewrite replaces it.
//   if (processor::should_enforce_fidelity_fallback(working_text, result, rules, has_custom)) { ... }
// Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "orlix/ai/keyboard_format_result.h"

namespace orlix::ai::processor {

// Inputs shorter than this many characters (after trimming) are never second-guessed.
inline constexpr std::size_t kFidelityMinInputChars = 80;
// Output over input, in characters, below which a note or an "other" text counts as shortened.
inline constexpr float kNoteFidelityRatio = 0.78f;
inline constexpr float kOtherFidelityRatio = 0.83f;

// Whether the formatted text of `result` must be replaced by a cleanup-only rewrite of `working_text`. Never for
// e-mail, message, code or command output, with custom instructions, or with the "professional_tone" rule;
// otherwise when a note or other text of at least 80 characters came back shorter than its ratio, or came back
// as more than two list lines when the input had none.
bool should_enforce_fidelity_fallback(std::string_view working_text, const KeyboardFormatResult& result,
                                      std::span<const std::string> rules, bool has_custom_instructions);

// The lines of `text` that read as list items: after leading white space they begin with "-", "*" or "•", or
// with an ASCII digit followed (from that digit on, at least three bytes) somewhere by ". ", ") " or ": ".
std::size_t count_list_like_lines(std::string_view text);

}  // namespace orlix::ai::processor
