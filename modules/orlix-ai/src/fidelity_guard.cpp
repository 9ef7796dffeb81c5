/*
 * Decides whether a formatted text has strayed too far from what was dictated or typed, so that a
 * fallback should replace it. Two signs count: the output is much shorter than the input, or it
 * has become a list although the input had none.
 */
#include "orlix/ai/fidelity_guard.h"

#include <algorithm>

#include "orlix/core/white_space.h"
#include "orlix/core/words.h"
#include "text_lines.h"

namespace orlix::ai::processor {
namespace {

bool is_list_like_line(std::string_view line) {
  const std::string_view trimmed = text::trim_white_space(line);
  if (trimmed.empty()) return false;
  // Only the leading white space goes: a trailing blank can complete a "1. " marker.
  const std::string_view rest = line.substr(static_cast<std::size_t>(trimmed.data() - line.data()));
  if (rest[0] == '-' || rest[0] == '*' || rest.starts_with("\u2022")) return true;
  // A numbered line needs a digit first and then a separator anywhere later. "1. milk" counts and
  // so does "2 things: milk", but "12:30 call" does not, as no blank follows the colon.
  if (rest[0] < '0' || rest[0] > '9' || rest.size() < 3) return false;
  return rest.find(". ") != std::string_view::npos || rest.find(") ") != std::string_view::npos ||
         rest.find(": ") != std::string_view::npos;
}

std::size_t count_non_blank_lines(std::string_view text) {
  const auto lines = split_text_lines(text);
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [](std::string_view l) { return !text::is_blank(l); }));
}

}  // namespace

std::size_t count_list_like_lines(std::string_view text) {
  const auto lines = split_text_lines(text);
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), is_list_like_line));
}

bool should_enforce_fidelity_fallback(std::string_view working_text, const KeyboardFormatResult& result,
                                      std::span<const std::string> rules, bool has_custom_instructions) {
  float threshold = 0;
  switch (result.content_type) {
    case KeyboardContentType::Note: threshold = kNoteFidelityRatio; break;
    case KeyboardContentType::Other: threshold = kOtherFidelityRatio; break;
    // Any other content type is exempt from both checks.
    default: return false;
  }
  // Custom instructions or the professional tone may rightly shorten or restructure the text, so
  // neither is held to the ratio.
  if (has_custom_instructions) return false;
  if (std::find(rules.begin(), rules.end(), "professional_tone") != rules.end()) return false;

  const std::string_view input = text::trim_white_space(working_text);
  const std::string_view output = text::trim_white_space(result.formatted_text);
  const std::size_t input_chars = text::count_code_points(input);
  const std::size_t output_chars = text::count_code_points(output);
  if (input_chars < kFidelityMinInputChars || output_chars == 0) return false;

  // With a threshold of 0.5, for instance, 100 characters in and 40 out give 0.4 and trigger the
  // fallback.
  if (static_cast<float>(output_chars) / static_cast<float>(input_chars) < threshold) return true;
  // Three list lines are the least that trigger this, and a single one in the input turns it off.
  return count_list_like_lines(output) > 2 && count_non_blank_lines(output) > 2 && count_list_like_lines(input) == 0;
}

}  // namespace orlix::ai::processor
