// What the live chunks of a capture carry: the microphone alone, the computer's own sound in its place, or
// both mixed. The WAV file always holds the microphone alone. The byte values are those the front end's two
// input switches map to (MicOnly 0, SystemOnly 1, Mixed 2).
#pragma once

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

namespace orlix::contracts {

enum class CaptureMode : std::uint8_t { MicOnly = 0, SystemOnly = 1, Mixed = 2 };

// "MicOnly", "SystemOnly", "Mixed": the texts of the log lines.
constexpr std::string_view to_string(CaptureMode mode) {
  switch (mode) {
    case CaptureMode::MicOnly: return "MicOnly";
    case CaptureMode::SystemOnly: return "SystemOnly";
    case CaptureMode::Mixed: return "Mixed";
  }
  return "MicOnly";
}

}  // namespace orlix::contracts

template <>
struct fmt::formatter<orlix::contracts::CaptureMode> : fmt::formatter<std::string_view> {
  auto format(orlix::contracts::CaptureMode mode, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(orlix::contracts::to_string(mode), ctx);
  }
};
