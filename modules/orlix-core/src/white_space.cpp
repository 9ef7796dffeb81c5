#include "orlix/core/white_space.h"

#include "utf8_decode.h"

namespace orlix::text {
namespace {

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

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
