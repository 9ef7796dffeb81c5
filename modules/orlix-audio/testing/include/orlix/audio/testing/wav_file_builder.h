// Writes WAV files of any layout the reader knows (and some it refuses) for tests: the sample encoding, the
// plain or extensible fmt chunk, and a data chunk that may declare more than the file holds.
//   WavFileLayout layout{.channels = 2, .sample_rate_hz = 44100};                 // 16-bit PCM by default
//   write_wav_file(path, layout, pcm16_bytes(samples));
//   write_wav_file(path, {.format_tag = 3, .bits_per_sample = 32}, float_bytes(values));
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <vector>

namespace orlix::audio::testing {

struct WavFileLayout {
  std::uint16_t format_tag = 1;  // 1 PCM, 3 IEEE float, 0xFFFE extensible (with `sub_format`)
  std::uint16_t sub_format = 1;
  std::uint16_t channels = 1;
  std::uint32_t sample_rate_hz = 48000;
  std::uint16_t bits_per_sample = 16;
  std::uint16_t block_align = 0;  // 0: channels x ceil(bits / 8)
  std::uint16_t valid_bits = 0;   // extensible only; 0: bits_per_sample
  std::optional<std::uint32_t> declared_data_bytes;  // what the data chunk claims; default: the bytes given
};

inline void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline std::vector<std::uint8_t> wav_bytes(const WavFileLayout& layout, std::span<const std::uint8_t> data) {
  const bool extensible = layout.format_tag == 0xFFFE;
  const std::uint16_t block_align =
      layout.block_align != 0 ? layout.block_align : static_cast<std::uint16_t>(layout.channels * ((layout.bits_per_sample + 7) / 8));
  const std::uint32_t declared = layout.declared_data_bytes.value_or(static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  const std::uint32_t fmt_size = extensible ? 40 : 16;
  put_u32(out, 4 + 8 + fmt_size + 8 + declared);
  for (char c : std::string_view("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  put_u32(out, fmt_size);
  put_u16(out, layout.format_tag);
  put_u16(out, layout.channels);
  put_u32(out, layout.sample_rate_hz);
  put_u32(out, layout.sample_rate_hz * block_align);
  put_u16(out, block_align);
  put_u16(out, layout.bits_per_sample);
  if (extensible) {
    put_u16(out, 22);
    put_u16(out, layout.valid_bits != 0 ? layout.valid_bits : layout.bits_per_sample);
    put_u32(out, 0);
    put_u16(out, layout.sub_format);
    const std::uint8_t guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    out.insert(out.end(), std::begin(guid_tail), std::end(guid_tail));
  }
  for (char c : std::string_view("data")) out.push_back(static_cast<std::uint8_t>(c));
  put_u32(out, declared);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline void write_wav_file(const std::filesystem::path& path, const WavFileLayout& layout, std::span<const std::uint8_t> data) {
  const auto bytes = wav_bytes(layout, data);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> pcm16_bytes(std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> out;
  out.reserve(samples.size() * 2);
  for (auto s : samples) put_u16(out, static_cast<std::uint16_t>(s));
  return out;
}

inline std::vector<std::uint8_t> float_bytes(std::span<const float> samples) {
  std::vector<std::uint8_t> out;
  for (float f : samples) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    put_u32(out, bits);
  }
  return out;
}

}  // namespace orlix::audio::testing
