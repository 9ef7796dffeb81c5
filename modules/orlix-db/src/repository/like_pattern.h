// LIKE patterns built from names that users speak or type.
#pragma once

#include <string>
#include <string_view>

namespace orlix::db::detail {

// `text` with `\`, `%` and `_` preceded by `\`, for a LIKE with ESCAPE '\', so that each of them matches only
// itself: a name holding "50%" or "a_c" must not match other names.
inline std::string escape_like(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace orlix::db::detail
