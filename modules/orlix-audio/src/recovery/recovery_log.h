// The log target of recording recovery.
#pragma once

#include <string_view>

namespace orlix::audio {

inline constexpr std::string_view kRecoveryLogTarget = "orlix_audio::recovery";

}  // namespace orlix::audio
