// File names as recovery sees them: only valid UTF-8 names are recognised, the others are left alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orlix::audio {

// The last component of `p` when it is valid UTF-8.
std::optional<std::string> utf8_file_name(const std::filesystem::path& p);

}  // namespace orlix::audio
