// The waveform of a long recording: a 3-hour 16 kHz mono 16-bit WAV (written once into the work dir) reduced
// to 160 buckets by compute_wav_waveform, against a plain loop that reads the data chunk with 64 KiB reads and
// sums the absolute sample values into the same buckets. Each run is a child process of its own, so that its
// peak resident memory is its own; runs take turns. Figures: the wall time and the peak resident memory, which
// must stay flat whatever the recording's length.
//   bench-waveform <work dir> [rounds]
//   bench-waveform --run project|baseline <wav>      (one run; prints "<seconds> <peak MiB>")
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_report.h"
#include "child_process.h"
#include "commands/wav_waveform.h"

namespace {

using namespace orlix;

constexpr std::uint32_t kRate = 16000;
constexpr std::uint64_t kFrames = 3ull * 3600 * kRate;
constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::size_t kBuckets = 160;

void put_u16(std::ofstream& out, std::uint16_t v) { out.put(static_cast<char>(v)).put(static_cast<char>(v >> 8)); }
void put_u32(std::ofstream& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
}

// Noise, written a second at a time.
bool write_input(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  const auto data_bytes = static_cast<std::uint32_t>(kFrames * 2);
  out.write("RIFF", 4);
  put_u32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, 1);
  put_u32(out, kRate);
  put_u32(out, kRate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  out.write("data", 4);
  put_u32(out, data_bytes);
  std::vector<std::int16_t> second(kRate);
  std::uint32_t noise = 1;
  for (std::uint64_t s = 0; s < kFrames / kRate; ++s) {
    for (auto& sample : second) {
      noise = noise * 1664525u + 1013904223u;
      sample = static_cast<std::int16_t>(noise >> 16);
    }
    out.write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size() * 2));
  }
  return static_cast<bool>(out);
}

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

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int run_once(const std::string& side, const std::filesystem::path& wav) {
  const double start = bench::now_seconds();
  std::size_t buckets = 0;
  if (side == "project") {
    auto values = commands::compute_wav_waveform(wav, kBuckets);
    if (!values) return std::fprintf(stderr, "compute_wav_waveform: %s\n", values.error().c_str()), 1;
    buckets = values->size();
  } else {
    buckets = baseline_waveform(wav);
  }
  const double elapsed = bench::now_seconds() - start;
  if (buckets != kBuckets) return std::fprintf(stderr, "%s: %zu buckets, expected %zu\n", side.c_str(), buckets, kBuckets), 1;
  std::printf("%.6f %.1f\n", elapsed, peak_mib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--run") return run_once(argv[2], argv[3]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-waveform <work dir> [rounds]\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]) / "waveform";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::filesystem::create_directories(dir);
  const auto wav = dir / "3h-16k-mono.wav";
  if (!std::filesystem::exists(wav) && !write_input(wav)) {
    return std::fprintf(stderr, "bench-waveform: cannot write %s\n", wav.c_str()), 1;
  }

  const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
  std::vector<double> project_s, baseline_s, project_mib, baseline_mib;
  for (int r = 0; r < rounds; ++r) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool project_turn = (turn == 0) == (r % 2 == 0);
      const std::string side = project_turn ? "project" : "baseline";
      const auto out = dir / (side + "-" + std::to_string(r) + ".out");
      std::filesystem::remove(out);
      if (bench::run_to_end({self, "--run", side, wav.string()}, env, out) != 0) {
        return std::fprintf(stderr, "bench-waveform: the %s run failed; see %s\n", side.c_str(), out.c_str()), 1;
      }
      double seconds = 0, mib = 0;
      if (std::sscanf(bench::read_from(out).c_str(), "%lf %lf", &seconds, &mib) != 2) {
        return std::fprintf(stderr, "bench-waveform: no figures in %s\n", out.c_str()), 1;
      }
      (project_turn ? project_s : baseline_s).push_back(seconds * 1000);
      (project_turn ? project_mib : baseline_mib).push_back(mib);
    }
  }
  bench::print_comparison({.name = "3 h 16 kHz mono WAV waveform, 160 buckets", .unit = "ms", .goal = "<= 2x"},
                          project_s, baseline_s);
  bench::print_comparison({.name = "3 h 16 kHz mono WAV waveform, peak memory", .unit = "MiB", .goal = "<= 1.5x"},
                          project_mib, baseline_mib);
  return 0;
}
