// The log target of the audio service and its thread.
#pragma once

#include <string_view>

namespace orlix::audio_service {

inline constexpr std::string_view kAudioServiceTarget = "orlix_desktop::audio_service";

}  // namespace orlix::audio_service
