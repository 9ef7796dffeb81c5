#include "live_transcript/compose_preview.h"

#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"

namespace orlix::live_transcript {
namespace {

std::size_t count_chars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) text::utf8::next(text, pos);
  return count;
}

// The last `n` characters of `text` (all of it when shorter).
std::string_view last_chars(std::string_view text, std::size_t n) {
  const std::size_t total = count_chars(text);
  if (total <= n) return text;
  std::size_t pos = 0;
  for (std::size_t skipped = 0; skipped < total - n; ++skipped) text::utf8::next(text, pos);
  return text.substr(pos);
}

}  // namespace

std::string compose_preview(std::string_view committed, std::string_view partial) {
  const std::string_view c = text::trim_white_space(committed);
  const std::string_view p = text::trim_white_space(partial);
  if (c.empty()) return std::string(last_chars(p, kMaxPreviewChars));
  if (p.size() >= c.size() && p.starts_with(c)) return std::string(last_chars(p, kMaxPreviewChars));
  if (p.empty()) return std::string(last_chars(c, kMaxPreviewChars));
  const std::size_t k = count_chars(p);
  if (k >= kMaxPreviewChars) return std::string(last_chars(p, kMaxPreviewChars));
  // One character of the budget goes to the space between the two.
  const std::string_view tail = last_chars(c, kMaxPreviewChars - 1 - k);
  if (tail.empty()) return std::string(p);
  std::string preview;
  preview.reserve(tail.size() + 1 + p.size());
  preview.append(tail).append(" ").append(p);
  return preview;
}

}  // namespace orlix::live_transcript
