// Cutting a long recording into cloud uploads: a 3-hour 16 kHz mono 16-bit WAV (written once into the work dir)
// split into two private chunk files by prepare_cloud_audio_chunks, against a plain loop that copies the data
// chunk into two files with 64 KiB reads and writes. Each run is a child process of its own, so that its peak
// resident memory is its own; runs take turns. Figures: the wall time of the split (chunk files deleted
// afterwards, not timed) and the peak resident memory, which must stay flat whatever the recording's length.
//   bench-cloud-chunks <work dir> [rounds]
//   bench-cloud-chunks --run project|baseline <wav>      (one run; prints "<seconds> <peak MiB>")
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_report.h"
#include "capture/cloud_audio_chunks.h"
#include "isolated_runs.h"

namespace {

using namespace orlix;

constexpr std::uint32_t kRate = 16000;
constexpr std::uint64_t kDurationMs = 3ull * 3600 * 1000;
constexpr std::uint64_t kFrames = kDurationMs / 1000 * kRate;
constexpr std::uint32_t kHeaderBytes = 44;
const bench::SyntheticWav kInput = {{.channels = 1, .sample_rate_hz = kRate}, kDurationMs / 1000, bench::white_noise()};

// The reference: the data chunk copied into two halves, nothing but buffered reads and writes.
std::size_t baseline_split(const std::filesystem::path& path, const std::filesystem::path& dir) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr || std::fseek(in, kHeaderBytes, SEEK_SET) != 0) return 0;
  std::vector<char> buffer(64 * 1024);
  const std::uint64_t half = kFrames * 2 / 2;
  std::size_t files = 0;
  for (int part = 0; part < 2; ++part) {
    const auto out_path = dir / ("baseline-part-" + std::to_string(part) + ".raw");
    std::FILE* out = std::fopen(out_path.c_str(), "wb");
    if (out == nullptr) break;
    std::uint64_t left = half;
    while (left > 0) {
      const std::size_t got = std::fread(buffer.data(), 1, std::min<std::uint64_t>(left, buffer.size()), in);
      if (got == 0) break;
      std::fwrite(buffer.data(), 1, got, out);
      left -= got;
    }
    std::fclose(out);
    std::filesystem::remove(out_path);
    ++files;
  }
  std::fclose(in);
  return files;
}

std::optional<double> run_once(const std::string& side, const std::filesystem::path& wav) {
  const double start = bench::now_seconds();
  std::size_t files = 0;
  double elapsed = 0;
  if (side == "project") {
    auto chunks = capture::prepare_cloud_audio_chunks(wav, kDurationMs);
    elapsed = bench::now_seconds() - start;
    if (!chunks) return std::fprintf(stderr, "prepare_cloud_audio_chunks: %s\n", chunks.error().c_str()), std::nullopt;
    files = chunks->size();
  } else {
    files = baseline_split(wav, wav.parent_path());
    elapsed = bench::now_seconds() - start;
  }
  if (files != 2) return std::fprintf(stderr, "%s: %zu files, expected 2\n", side.c_str(), files), std::nullopt;
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Figure time = {"3 h 16 kHz mono WAV split into cloud chunks", "<= 2x"};
  const bench::Figure memory = {"3 h 16 kHz mono WAV split into cloud chunks, peak memory", "<= 1.5x"};
  // The chunk files go beside the input, not into the machine's temporary folder.
  return bench::run_isolated_benchmark(argc, argv,
                                       {"cloud-chunks/3h-16k-mono.wav", kInput, run_once, time, memory, true});
}
