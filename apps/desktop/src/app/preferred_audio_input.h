// The microphone chosen in the settings (key "microphone"), applied to the audio input at start-up and after
// every settings update.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "orlix/core/result.h"

namespace orlix::app {

inline constexpr std::string_view kMicrophoneSettingKey = "microphone";

// The device preference of a stored "microphone" value: absent for a missing, empty or "default" (in any
// letter case) value, otherwise the trimmed device name.
std::optional<std::string> parse_preferred_microphone_setting(std::optional<std::string_view> stored);

// Reads the stored "microphone" setting and applies it: a put-off audio creation is made first, then the
// input is switched when it differs. Read and switch are one change of the audio input, so racing callers
// (two settings updates) leave the input matching what is stored last. Fails only when the setting cannot be
// read.
Status sync_preferred_audio_input(const AppState& state);

}  // namespace orlix::app
