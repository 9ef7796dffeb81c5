// The limits of a text the user writes into a field that other devices read: the same words for every such
// field, so a title or a name the receivers would refuse is refused when it is written, with its reason.
//   if (auto why = text::limit_refusal("Name", name, 500, text::Blank::Refused)) return Error::validation(*why);
// Lengths count Unicode characters (code points), never bytes. Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orlix::text {

enum class Blank { Allowed, Refused };

// Why `value` may not be stored in the field `label` ("Title", "Name"): "{label} cannot be empty" when it is
// blank and `blank` is Refused, "{label} cannot be longer than {max_chars} characters" over the limit; none
// when it may.
std::optional<std::string> limit_refusal(std::string_view label, std::string_view value, std::size_t max_chars,
                                         Blank blank);

}  // namespace orlix::text
