// What the live chunks of a capture carry: the microphone alone, the computer's own sound in its place, or
// both mixed. The WAV file always holds the microphone alone.
#pragma once

#include <string_view>

#include <fmt/format.h>

namespace orlix::audio_service {

enum class CaptureMode { MicOnly, SystemOnly, Mixed };

// "MicOnly", "SystemOnly", "Mixed": the texts of the log lines.
constexpr std::string_view to_string(CaptureMode mode) {
  switch (mode) {
    case CaptureMode::MicOnly: return "MicOnly";
    case CaptureMode::SystemOnly: return "SystemOnly";
    case CaptureMode::Mixed: return "Mixed";
  }
  return "MicOnly";
}

}  // namespace orlix::audio_service

template <>
struct fmt::formatter<orlix::audio_service::CaptureMode> : fmt::formatter<std::string_view> {
  auto format(orlix::audio_service::CaptureMode mode, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(orlix::audio_service::to_string(mode), ctx);
  }
};
