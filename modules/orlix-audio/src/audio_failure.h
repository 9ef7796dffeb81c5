// audio_failure_from: an audio failure told with more context ("Failed to start stream: ..."). A cause whose
// device went away keeps that kind through the wrapping, so the caller above still knows a new engine may
// find a device.
//   if (!played) return audio_failure_in("Failed to start stream", played.error());
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "orlix/core/error.h"
#include "recovery/error_text.h"

namespace orlix::audio {

inline error::Error audio_failure_from(const error::Error& cause, std::string text) {
  if (cause.kind() == error::ErrorKind::AudioDeviceUnavailable) {
    return error::Error::audio_device_unavailable(std::move(text));
  }
  return error::Error::audio(std::move(text));
}

// "{context}: {the cause's plain text}", of the cause's kind.
inline error::Error audio_failure_in(std::string_view context, const error::Error& cause) {
  return audio_failure_from(cause, fmt::format("{}: {}", context, error_text(cause)));
}

}  // namespace orlix::audio
