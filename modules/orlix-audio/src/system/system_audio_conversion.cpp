#include "system/system_audio_conversion.h"

#include <cstdint>
#include <cstring>

namespace orlix::audio::detail {

bool is_convertible(SampleFormat format) { return format == SampleFormat::I16 || format == SampleFormat::F32; }

std::vector<float> convert_loopback_buffer(const LoopbackBuffer& buffer) {
  std::vector<float> out;
  if (buffer.bytes == nullptr) return out;
  const auto* bytes = static_cast<const unsigned char*>(buffer.bytes);
  // Buffers promise no alignment, so every sample is copied out byte by byte.
  switch (buffer.format) {
    case SampleFormat::I16: {
      const std::size_t count = buffer.byte_count / sizeof(std::int16_t);
      out.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        std::int16_t sample;
        std::memcpy(&sample, bytes + i * sizeof sample, sizeof sample);
        out.push_back(static_cast<float>(sample / 32767.0));
      }
      break;
    }
    case SampleFormat::F32: {
      const std::size_t count = buffer.byte_count / sizeof(float);
      out.resize(count);
      if (count > 0) std::memcpy(out.data(), bytes, count * sizeof(float));
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace orlix::audio::detail
