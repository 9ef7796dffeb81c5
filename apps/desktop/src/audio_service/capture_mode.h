// The capture modes of the audio thread are the application's (app/capture_mode.h).
#pragma once

#include "contracts/capture_mode.h"

namespace orlix::audio_service {

using contracts::CaptureMode;
using contracts::to_string;

}  // namespace orlix::audio_service
