#include "dictation/context_field.h"

#include "keyboard/keyboard_context_block.h"
#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"
#include "orlix/json/writer.h"

namespace orlix::dictation {

std::optional<std::string> sanitize_context_field(std::string_view value, std::size_t max_chars) {
  std::string kept;
  kept.reserve(value.size());
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < value.size() && count < max_chars;) {
    const std::size_t start = pos;
    const char32_t c = text::utf8::next(value, pos);
    if (c != text::utf8::kInvalid && keyboard::is_dropped_context_control(c)) continue;
    kept.append(value.substr(start, pos - start));
    ++count;
  }
  const auto trimmed = text::trim_white_space(kept);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string json_quote(std::string_view text) {
  std::string out;
  json::write_string(out, text);
  return out;
}

}  // namespace orlix::dictation
