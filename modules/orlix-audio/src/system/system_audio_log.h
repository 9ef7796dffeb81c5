// The log target of the system-audio capture.
#pragma once

#include <string_view>

namespace orlix::audio {

inline constexpr std::string_view kSystemAudioLogTarget = "orlix_audio::system_audio";

}  // namespace orlix::audio
