// Splitting text at runs of Unicode white space (the White_Space property: spaces, tabs, line breaks,
// no-break and ideographic spaces, ...), as names and vocabulary terms are normalised.
//   split_white_space("  Ada \t Lovelace\n") -> {"Ada", "Lovelace"}
//   collapse_white_space("  Ada \t Lovelace\n") -> "Ada Lovelace"
// Pure functions; safe on any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orlix::text {

// The non-empty pieces between runs of white space, in order, as views into `utf8`. Bytes that are not
// valid UTF-8 are not white space.
std::vector<std::string_view> split_white_space(std::string_view utf8);

// The pieces of split_white_space joined by one space: both ends trimmed, inner runs made one space.
std::string collapse_white_space(std::string_view utf8);

}  // namespace orlix::text
