// The waveform of a long recording: a 3-hour 16 kHz mono 16-bit WAV (written once into the work dir) reduced
// to 160 buckets by compute_wav_waveform, against a plain loop that reads the data chunk with 64 KiB reads and
// sums the absolute sample values into the same buckets. Each run is a child process of its own, so that its
// peak resident memory is its own; runs take turns. Figures: the wall time and the peak resident memory, which
// must stay flat whatever the recording's length.
//   bench-waveform <work dir> [rounds]
//   bench-waveform --run project|baseline <wav>      (one run; prints "<seconds> <peak MiB>")
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_report.h"
#include "capture/wav_waveform.h"
#include "isolated_runs.h"

namespace {

using namespace orlix;

constexpr std::uint32_t kRate = 16000;
constexpr std::uint64_t kSeconds = 3ull * 3600;
constexpr std::uint64_t kFrames = kSeconds * kRate;
constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::size_t kBuckets = 160;
const bench::SyntheticWav kInput = {{.channels = 1, .sample_rate_hz = kRate}, kSeconds, bench::white_noise()};

// The reference: the data chunk read in 64 KiB blocks, each sample's magnitude added to its bucket.
std::size_t baseline_waveform(const std::filesystem::path& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr || std::fseek(in, kHeaderBytes, SEEK_SET) != 0) return 0;
  std::vector<char> buffer(64 * 1024);
  std::vector<double> sums(kBuckets, 0.0);
  std::uint64_t index = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got < 2) break;
    for (std::size_t i = 0; i + 1 < got; i += 2, ++index) {
      std::int16_t sample = 0;
      std::memcpy(&sample, buffer.data() + i, 2);
      sums[index * kBuckets / kFrames] += std::abs(static_cast<double>(sample)) / 32768.0;
    }
  }
  std::fclose(in);
  return index == kFrames ? sums.size() : 0;
}

std::optional<double> run_once(const std::string& side, const std::filesystem::path& wav) {
  const double start = bench::now_seconds();
  std::size_t buckets = 0;
  if (side == "project") {
    auto values = capture::compute_wav_waveform(wav, kBuckets);
    if (!values) return std::fprintf(stderr, "compute_wav_waveform: %s\n", values.error().c_str()), std::nullopt;
    buckets = values->size();
  } else {
    buckets = baseline_waveform(wav);
  }
  const double elapsed = bench::now_seconds() - start;
  if (buckets != kBuckets) {
    return std::fprintf(stderr, "%s: %zu buckets, expected %zu\n", side.c_str(), buckets, kBuckets), std::nullopt;
  }
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Figure time = {"3 h 16 kHz mono WAV waveform, 160 buckets", "<= 2x"};
  const bench::Figure memory = {"3 h 16 kHz mono WAV waveform, peak memory", "<= 1.5x"};
  return bench::run_isolated_benchmark(argc, argv, {"waveform/3h-16k-mono.wav", kInput, run_once, time, memory});
}
