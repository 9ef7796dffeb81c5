// The log target of the recording engine.
#pragma once

#include <string_view>

namespace orlix::audio {

inline constexpr std::string_view kEngineLogTarget = "orlix_audio::engine";

}  // namespace orlix::audio
