// The format codes of a WAV file's "fmt " chunk that the writer and the reader know.
#pragma once

#include <cstdint>

namespace orlix::audio {

inline constexpr std::uint16_t kWavFormatPcm = 1;
inline constexpr std::uint16_t kWavFormatFloat = 3;
// The format is named by the extension's subformat GUID instead.
inline constexpr std::uint16_t kWavFormatExtensible = 0xFFFE;

}  // namespace orlix::audio
