// The capture modes of the audio thread are the application's (app/capture_mode.h).
#pragma once

#include "app/capture_mode.h"

namespace orlix::audio_service {

using app::CaptureMode;
using app::to_string;

}  // namespace orlix::audio_service
