// The length of a dictated text as the formatting's budgets and logs count it: Unicode scalar values, each
// byte that is not UTF-8 counting as one. Pure.
#pragma once

#include <cstddef>
#include <string_view>

#include "orlix/core/utf8.h"

namespace orlix::dictation {

inline std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) (void)text::utf8::next(text, pos);
  return count;
}

}  // namespace orlix::dictation
