// File names as recovery sees them: only valid UTF-8 names are recognised, the others are left alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orlix::audio {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points above U+10FFFF).
bool is_utf8(std::string_view text);

// The last component of `p` when it is valid UTF-8.
std::optional<std::string> utf8_file_name(const std::filesystem::path& p);

bool ends_with(std::string_view text, std::string_view suffix);

}  // namespace orlix::audio

namespace orlix::audio {

// `text` with every invalid UTF-8 sequence replaced by U+FFFD: how paths are stored as text.
std::string to_utf8_lossy(std::string_view text);

}  // namespace orlix::audio
