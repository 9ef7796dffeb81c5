#include "app/publishable_key.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "orlix/core/base64.h"

#ifndef ORLIX_CLERK_PUBLISHABLE_KEY
#define ORLIX_CLERK_PUBLISHABLE_KEY ""
#endif

namespace orlix::app {
namespace {

constexpr std::string_view kLivePrefix = "pk_live_";

// base64url is standard Base64 with "-" and "_" in place of "+" and "/".
std::optional<std::vector<std::uint8_t>> decode_base64url(std::string_view text, bool padded) {
  std::string standard(text);
  for (char& c : standard) {
    if (c == '+' || c == '/') return std::nullopt;
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  if (!padded) {
    if (standard.find('=') != std::string::npos || standard.size() % 4 == 1) return std::nullopt;
    standard.append((4 - standard.size() % 4) % 4, '=');
  }
  return base64::decode(standard);
}

bool is_utf8(const std::vector<std::uint8_t>& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t b = bytes[i];
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07;
    } else {
      return false;
    }
    if (i + extra >= bytes.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (bytes[i + k] & 0x3F);
    }
    const std::uint32_t min[] = {0, 0x80, 0x800, 0x10000};
    if (cp < min[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::variant<PublishableKey, std::string> check_publishable_key(std::string_view key) {
  if (key.substr(0, kLivePrefix.size()) != kLivePrefix) {
    return std::string(
        "A release build requires CLERK_PUBLISHABLE_KEY to be a live-mode key (pk_live_...); rebuild with one");
  }
  const std::string_view payload = key.substr(kLivePrefix.size());
  auto bytes = decode_base64url(payload, false);
  if (!bytes) bytes = decode_base64url(payload, true);
  if (!bytes) return std::string("Invalid CLERK_PUBLISHABLE_KEY payload encoding");
  if (!is_utf8(*bytes)) return std::string("Invalid CLERK_PUBLISHABLE_KEY payload utf8");
  const std::string text(bytes->begin(), bytes->end());
  std::string_view host = text;
  bool well_formed = !host.empty() && host.back() == '$';
  while (!host.empty() && host.back() == '$') host.remove_suffix(1);
  well_formed = well_formed && !host.empty() && host.find('$') == std::string_view::npos &&
                host.find('.') != std::string_view::npos;
  if (!well_formed) return "Invalid CLERK_PUBLISHABLE_KEY payload format: '" + text + "'";
  return PublishableKey{std::string(key), "build-time-strict"};
}

std::variant<PublishableKey, std::string> resolve_publishable_key() {
  return check_publishable_key(ORLIX_CLERK_PUBLISHABLE_KEY);
}

}  // namespace orlix::app
