#include "synthetic_wav.h"

#include <fstream>
#include <vector>

namespace orlix::bench {

bool write_synthetic_wav(const std::filesystem::path& path, const SyntheticWav& wav) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::int16_t> second(std::size_t{wav.format.sample_rate_hz} * wav.format.channels);
  const auto data_bytes = static_cast<std::uint32_t>(wav.seconds * second.size() * sizeof(std::int16_t));
  const std::vector<std::uint8_t> header = audio::encode_wav_header(wav.format, data_bytes);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  // A copy, so that the sound's state starts afresh with every file.
  SecondFiller fill = wav.sound;
  for (std::uint64_t s = 0; s < wav.seconds; ++s) {
    fill(second);
    out.write(reinterpret_cast<const char*>(second.data()),
              static_cast<std::streamsize>(second.size() * sizeof(std::int16_t)));
  }
  return static_cast<bool>(out);
}

SecondFiller white_noise() {
  return [noise = std::uint32_t{1}](std::span<std::int16_t> second) mutable {
    for (auto& sample : second) {
      noise = noise * 1664525u + 1013904223u;
      sample = static_cast<std::int16_t>(noise >> 16);
    }
  };
}

}  // namespace orlix::bench
