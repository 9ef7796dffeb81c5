// Text taken from other applications (a window title, a page address, an application name) on its way into
// a language-model prompt: control characters out, a length cap, and JSON quoting so that the value reads as
// data. Pure; safe on any thread.
//   sanitize_context_field("Inbox\x07 (3)", 180) -> "Inbox (3)";   json_quote("say \"hi\"") -> "\"say \\\"hi\\\"\""
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orlix::dictation {

// The cap every prompt uses for one context value, in characters.
inline constexpr std::size_t kContextFieldMaxChars = 180;

// `value` without control characters (code points 0 to 31 other than tab, line feed and carriage return, and
// 127 to 159), cut after `max_chars` kept characters, then trimmed; none when nothing is left. Bytes that are
// not UTF-8 count as one character each and are kept as they are.
std::optional<std::string> sanitize_context_field(std::string_view value, std::size_t max_chars);

// `text` as a JSON string literal: surrounding double quotes and JSON escapes.
std::string json_quote(std::string_view text);

}  // namespace orlix::dictation
