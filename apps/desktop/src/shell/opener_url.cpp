/*
 * The address is checked by characters, then by scheme, then by what follows the colon, and it is
 * returned as given, without normalising.
 */
#include "shell/opener_url.h"

#include <array>

#include "orlix/core/ascii_case.h"

namespace orlix::shell {

Result<std::string> checked_opener_url(std::string_view url) {
  const auto refuse = [&] { return error::Error::validation("URL not allowed: " + std::string(url)); };
  for (char c : url) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and would
    // be refused as control characters.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return refuse();
  }
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return refuse();
  const std::string scheme = text::to_ascii_lowercase(url.substr(0, colon));
  const std::string_view rest = url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (rest.size() < 3 || rest.substr(0, 2) != "//" || rest[2] == '/') return refuse();
  } else if (scheme == "mailto" || scheme == "tel") {
    if (rest.empty()) return refuse();
  } else {
    return refuse();
  }
  return std::string(url);
}

}  // namespace orlix::shell
