// The RIFF/WAVE header of our recordings: signed 16-bit little-endian PCM, channels interleaved.
//   1 or 2 channels: the 44-byte form ("fmt " of 16 bytes, format tag 1), data size at offset 40;
//   3 or more:       the 68-byte WAVE_FORMAT_EXTENSIBLE form ("fmt " of 40 bytes, tag 0xFFFE, sub-format PCM),
//                    data size at offset 64.
// The RIFF size at offset 4 is the data size plus the header minus 8. Both are u32, which bounds how much
// audio one file can hold (max_wav_data_bytes). Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlix::audio {

struct WavFormat {
  std::uint16_t channels = 1;
  std::uint32_t sample_rate_hz = 16000;
};

inline constexpr std::size_t kPlainWavHeaderBytes = 44;
inline constexpr std::size_t kExtensibleWavHeaderBytes = 68;
inline constexpr std::size_t kRiffSizeOffset = 4;

std::size_t wav_header_bytes(std::uint16_t channels);
std::size_t wav_data_size_offset(std::uint16_t channels);
// Bytes of one frame: channels x 2.
std::uint32_t wav_block_align(std::uint16_t channels);

// The whole header for `data_bytes` of samples.
std::vector<std::uint8_t> encode_wav_header(WavFormat format, std::uint32_t data_bytes);
// The RIFF size field for `data_bytes`; the caller keeps data_bytes within max_wav_data_bytes.
std::uint32_t wav_riff_size(std::uint16_t channels, std::uint32_t data_bytes);
// The most sample bytes a file of this layout can declare: whole frames only, and small enough that the RIFF
// size still fits 32 bits (4,294,967,258 for mono, about 37 hours at 16 kHz).
std::uint32_t max_wav_data_bytes(std::uint16_t channels);

void put_u16_le(std::uint8_t* at, std::uint16_t v);
void put_u32_le(std::uint8_t* at, std::uint32_t v);
std::uint16_t get_u16_le(const std::uint8_t* at);
std::uint32_t get_u32_le(const std::uint8_t* at);

}  // namespace orlix::audio
