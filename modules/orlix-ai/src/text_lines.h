// Lines of a model's text as the cleanup rules see them: cut at "\n", a trailing "\r" dropped from each line,
// and a final line break ending the last line rather than starting an empty one.
#pragma once

#include <string_view>
#include <vector>

namespace orlix::ai {

inline std::vector<std::string_view> split_text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace orlix::ai
