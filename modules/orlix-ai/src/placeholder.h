// Placeholder filling for prompt templates: every occurrence, left to right, in one pass, so that text put in
// is never scanned again.
#pragma once

#include <string>
#include <string_view>

namespace orlix::ai {

inline std::string replace_placeholder(std::string_view text, std::string_view placeholder, std::string_view value) {
  std::string out;
  out.reserve(text.size() + value.size());
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(placeholder, start)) != std::string_view::npos;
       start = at + placeholder.size()) {
    out.append(text, start, at - start);
    out += value;
  }
  out.append(text, start);
  return out;
}

}  // namespace orlix::ai
