// WAV to the local engine's buffer: a 30-minute 48 kHz stereo 16-bit file (written once into the work dir)
// read into mono 16 kHz floats by the project's reader, against a plain loop that streams the data chunk in
// 64 KiB reads, averages each frame and keeps every third one into a buffer reserved once. Each run is a child
// process of its own, so that its peak resident memory is its own; runs take turns. Figures: the wall time of
// the read and the peak resident memory of the process.
//   bench-wav-16k <work dir> [rounds]
//   bench-wav-16k --run project|baseline <wav>      (one run; prints "<seconds> <peak MiB>")
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench_report.h"
#include "isolated_runs.h"
#include "orlix/stt/whisper/wav_16k.h"

namespace {

using namespace orlix;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint64_t kSeconds = 30 * 60;
constexpr std::uint64_t kFrames = std::uint64_t{kRate} * kSeconds;
constexpr std::uint32_t kHeaderBytes = 44;

// A tone in each channel with some noise.
bench::SecondFiller tones_with_noise() {
  return [noise = std::uint32_t{1}](std::span<std::int16_t> second) mutable {
    for (std::size_t f = 0; f < kRate; ++f) {
      noise = noise * 1664525u + 1013904223u;
      const double t = static_cast<double>(f) / kRate;
      second[2 * f] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 220 * t) + (noise >> 22) - 512);
      second[2 * f + 1] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 330 * t) - (noise >> 22) + 512);
    }
  };
}

// The reference: the same mapping for this one layout, with nothing but buffered reads.
std::size_t baseline_read(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr || std::fseek(file, kHeaderBytes, SEEK_SET) != 0) return 0;
  std::vector<float> out;
  out.reserve(kFrames / 3);
  std::vector<std::int16_t> buffer(16 * 1024);
  std::uint64_t frame = 0;
  while (const std::size_t got = std::fread(buffer.data(), sizeof(std::int16_t), buffer.size(), file)) {
    for (std::size_t i = 0; i + 1 < got; i += 2, ++frame) {
      if (frame % 3 == 0) out.push_back((buffer[i] / 32768.0f + buffer[i + 1] / 32768.0f) / 2);
    }
  }
  std::fclose(file);
  return out.size();
}

std::optional<double> run_once(const std::string& side, const std::filesystem::path& wav) {
  const double start = bench::now_seconds();
  std::size_t samples = 0;
  if (side == "project") {
    auto read = stt::read_wav_16k_mono(wav);
    if (!read) return std::fprintf(stderr, "read_wav_16k_mono: %s\n", read.error().to_string().c_str()), std::nullopt;
    samples = read->samples.size();
  } else {
    samples = baseline_read(wav);
  }
  const double elapsed = bench::now_seconds() - start;
  if (samples != kFrames / 3) {
    std::fprintf(stderr, "%s: %zu samples, expected %llu\n", side.c_str(), samples,
                 static_cast<unsigned long long>(kFrames / 3));
    return std::nullopt;
  }
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::SyntheticWav input = {{.channels = kChannels, .sample_rate_hz = kRate}, kSeconds, tones_with_noise()};
  const bench::Figure time = {"30 min 48 kHz stereo WAV to 16 kHz", "<= 2x"};
  const bench::Figure memory = {"30 min 48 kHz stereo WAV to 16 kHz, peak memory", "<= 1.1x"};
  return bench::run_isolated_benchmark(argc, argv, {"wav-16k/30min-48k-stereo.wav", input, run_once, time, memory});
}
