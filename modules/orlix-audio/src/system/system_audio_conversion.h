// Turns one delivered loopback buffer into float samples, read in the format the buffer says it carries.
#pragma once

#include <vector>

#include "orlix/audio/system/loopback_source.h"

namespace orlix::audio::detail {

// Signed 16-bit samples become s / 32767.0 (so -32768 lands slightly below -1.0), float samples are taken as
// they are; a trailing partial sample is ignored. Other formats give nothing: the loopback source asks the
// server for 16-bit samples, so they do not occur.
std::vector<float> convert_loopback_buffer(const LoopbackBuffer& buffer);

// Whether convert_loopback_buffer reads this format.
bool is_convertible(SampleFormat format);

}  // namespace orlix::audio::detail
