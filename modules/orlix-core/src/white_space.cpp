#include "orlix/core/white_space.h"

#include "unicode_white_space.h"
#include "utf8_decode.h"

namespace orlix::text {
std::vector<std::string_view> split_white_space(std::string_view utf8) {
  std::vector<std::string_view> pieces;
  std::size_t start = std::string_view::npos;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t at = pos;
    const bool space = is_white_space(utf8::next(utf8, pos));
    if (!space && start == std::string_view::npos) start = at;
    if (space && start != std::string_view::npos) {
      pieces.push_back(utf8.substr(start, at - start));
      start = std::string_view::npos;
    }
  }
  if (start != std::string_view::npos) pieces.push_back(utf8.substr(start));
  return pieces;
}

std::string collapse_white_space(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::string_view piece : split_white_space(utf8)) {
    if (!out.empty()) out += ' ';
    out.append(piece);
  }
  return out;
}

}  // namespace orlix::text
