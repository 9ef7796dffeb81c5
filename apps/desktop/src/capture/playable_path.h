// Whether a recording's stored audio path can be played on this device.
#pragma once

#include <filesystem>
#include <string>

namespace orlix::capture {

// The stored path when it names a regular file on this device; the empty text otherwise (blank included).
std::string playable_path(const std::string& stored);

// The same, and only for a file of the recordings folder: a file elsewhere is not the application's to hand out.
std::string playable_path(const std::string& stored, const std::filesystem::path& recordings_dir);

}  // namespace orlix::capture
