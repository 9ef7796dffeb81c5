/*
 * Extracts a path's last component, giving nothing when it is empty or not valid UTF-8.
 */
#include "recovery/utf8_name.h"

#include "orlix/core/utf8.h"

namespace orlix::audio {

std::optional<std::string> utf8_file_name(const std::filesystem::path& p) {
  std::string name = p.filename().string();
  if (name.empty() || !text::utf8::is_valid(name)) return std::nullopt;
  return name;
}

}  // namespace orlix::audio
