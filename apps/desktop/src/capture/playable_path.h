// Whether a recording's stored audio path can be played on this device.
#pragma once

#include <filesystem>
#include <string>

namespace orlix::capture {

// The stored path when it names a regular file inside the recordings folder; the empty text otherwise (blank
// included). Rows arrive through sync as well: a file elsewhere is not the application's to read or hand out.
std::string playable_path(const std::string& stored, const std::filesystem::path& recordings_dir);

}  // namespace orlix::capture
