// Text steps the workout commands share: trimming Unicode white space and keeping the first N characters
// (code points, not bytes).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/utf8.h"
#include "orlix/core/white_space.h"

namespace orlix::workouts {

// How much of a workout session's name is kept, in characters.
inline constexpr std::size_t kKeptSessionNameCharacters = 160;
// How much of an exercise's name, a set's notes and a circuit's label is kept when the model, the heuristics
// or the parser wrote them: what every device takes.
inline constexpr std::size_t kKeptExerciseNameCharacters = 120;
inline constexpr std::size_t kKeptSetNoteCharacters = 2000;
inline constexpr std::size_t kKeptBlockLabelCharacters = 80;

// The first `count` code points of valid UTF-8 `text` (all of it when shorter).
inline std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) (void)text::utf8::next(text, pos);
  return std::string(text.substr(0, pos));
}

// The trimmed text cut to `count` characters; none when absent or blank.
inline std::optional<std::string> trimmed_prefix(const std::optional<std::string>& text, std::size_t count) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = text::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return first_characters(trimmed, count);
}

}  // namespace orlix::workouts
