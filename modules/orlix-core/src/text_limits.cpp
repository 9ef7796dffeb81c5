/*
 * Checks a labelled text value and returns the refusal message, or nullopt when it passes.
 * Blankness is tested first; length is counted in code points, so "éé" is 2 although it takes 4
 * bytes.
 */
#include "orlix/core/text_limits.h"

#include <fmt/format.h>

#include "orlix/core/white_space.h"
#include "orlix/core/words.h"

namespace orlix::text {

std::optional<std::string> limit_refusal(std::string_view label, std::string_view value, std::size_t max_chars,
                                         Blank blank) {
  if (blank == Blank::Refused && is_blank(value)) return fmt::format("{} cannot be empty", label);
  if (count_code_points(value) > max_chars) return fmt::format("{} cannot be longer than {} characters", label, max_chars);
  return std::nullopt;
}

}  // namespace orlix::text
