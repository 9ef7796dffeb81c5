/*
 * Gives each SampleFormat a short name for messages and its size in bytes. Neither switch has a
 * default, so a compiler that warns about unhandled enumerators will point out a newly added
 * format.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "orlix/audio/device/audio_device_host.h"

namespace orlix::audio {

std::string_view debug_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::F32: return "F32";
    case SampleFormat::I16: return "I16";
    case SampleFormat::I32: return "I32";
    case SampleFormat::F64: return "F64";
    case SampleFormat::U16: return "U16";
    case SampleFormat::I8: return "I8";
    case SampleFormat::U8: return "U8";
    case SampleFormat::I64: return "I64";
    case SampleFormat::U32: return "U32";
  }
  return "Unknown";
}

std::size_t bytes_per_sample(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8:
    case SampleFormat::U8: return 1;
    case SampleFormat::I16:
    case SampleFormat::U16: return 2;
    case SampleFormat::F32:
    case SampleFormat::I32:
    case SampleFormat::U32: return 4;
    case SampleFormat::F64:
    case SampleFormat::I64: return 8;
  }
  // Reached only by a value outside the enumerators; a caller that divides by the size has to rule
  // out 0.
  return 0;
}

}  // namespace orlix::audio
