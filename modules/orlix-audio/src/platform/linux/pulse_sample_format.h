// How the device layer's sample types map onto the sound server's sample formats (native byte order).
#pragma once

#include <pulse/sample.h>

#include <optional>

#include "orlix/audio/device/audio_device_host.h"

namespace orlix::audio::pulse {

// The server format carrying `format`; nothing for types the server does not know (F64, U16, I8, I64, U32).
std::optional<pa_sample_format_t> to_pulse_format(SampleFormat format);

// The device layer's type for a server format; nothing for formats it has no type for (24-bit, A-law, ...).
std::optional<SampleFormat> from_pulse_format(pa_sample_format_t format);

}  // namespace orlix::audio::pulse
