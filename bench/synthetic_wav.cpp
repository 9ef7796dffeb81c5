#include "synthetic_wav.h"

#include <fstream>
#include <vector>

#include "orlix/audio/engine/wav_reader.h"

namespace orlix::bench {

bool write_synthetic_wav(const std::filesystem::path& path, const SyntheticWav& wav) {
  // Written under another name and renamed once whole, so that a write cut short (a full disk) never
  // leaves a file that a later run takes for its input.
  const std::filesystem::path partial = path.string() + ".partial";
  std::ofstream out(partial, std::ios::binary);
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
  out.close();
  std::error_code error;
  if (out) std::filesystem::rename(partial, path, error);
  if (!out || error) {
    std::filesystem::remove(partial, error);
    return false;
  }
  return true;
}

SecondFiller white_noise() {
  return [noise = std::uint32_t{1}](std::span<std::int16_t> second) mutable {
    for (auto& sample : second) {
      noise = noise * 1664525u + 1013904223u;
      sample = static_cast<std::int16_t>(noise >> 16);
    }
  };
}

std::optional<SecondFiller> looped_recording(const std::filesystem::path& wav) {
  auto reader = audio::WavSampleReader::open(wav);
  if (!reader) return std::nullopt;
  std::vector<std::int32_t> samples(reader->total_samples());
  std::size_t got = 0;
  while (got < samples.size()) {
    auto n = reader->read_int(std::span(samples).subspan(got));
    if (!n || *n == 0) break;
    got += *n;
  }
  if (got == 0) return std::nullopt;
  samples.resize(got);
  return [samples = std::move(samples), at = std::size_t{0}](std::span<std::int16_t> second) mutable {
    for (auto& sample : second) {
      sample = static_cast<std::int16_t>(samples[at]);
      at = (at + 1) % samples.size();
    }
  };
}

}  // namespace orlix::bench
