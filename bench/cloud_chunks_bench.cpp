// Cutting a long recording into cloud uploads: a 3-hour 16 kHz mono 16-bit WAV (written once into the work dir)
// split into two private chunk files by prepare_cloud_audio_chunks, against a plain loop that copies the data
// chunk into two files with 64 KiB reads and writes. Each run is a child process of its own, so that its peak
// resident memory is its own; runs take turns. Figures: the wall time of the split (chunk files deleted
// afterwards, not timed) and the peak resident memory, which must stay flat whatever the recording's length.
//   bench-cloud-chunks <work dir> [rounds]
//   bench-cloud-chunks --run project|baseline <wav>      (one run; prints "<seconds> <peak MiB>")
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_report.h"
#include "child_process.h"
#include "commands/cloud_audio_chunks.h"

namespace {

using namespace orlix;

constexpr std::uint32_t kRate = 16000;
constexpr std::uint64_t kDurationMs = 3ull * 3600 * 1000;
constexpr std::uint64_t kFrames = kDurationMs / 1000 * kRate;
constexpr std::uint32_t kHeaderBytes = 44;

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

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int run_once(const std::string& side, const std::filesystem::path& wav) {
  const double start = bench::now_seconds();
  std::size_t files = 0;
  double elapsed = 0;
  if (side == "project") {
    auto chunks = commands::prepare_cloud_audio_chunks(wav, kDurationMs);
    elapsed = bench::now_seconds() - start;
    if (!chunks) return std::fprintf(stderr, "prepare_cloud_audio_chunks: %s\n", chunks.error().c_str()), 1;
    files = chunks->size();
  } else {
    files = baseline_split(wav, wav.parent_path());
    elapsed = bench::now_seconds() - start;
  }
  if (files != 2) return std::fprintf(stderr, "%s: %zu files, expected 2\n", side.c_str(), files), 1;
  std::printf("%.6f %.1f\n", elapsed, peak_mib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--run") return run_once(argv[2], argv[3]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-cloud-chunks <work dir> [rounds]\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]) / "cloud-chunks";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::filesystem::create_directories(dir);
  const auto wav = dir / "3h-16k-mono.wav";
  if (!std::filesystem::exists(wav) && !write_input(wav)) {
    return std::fprintf(stderr, "bench-cloud-chunks: cannot write %s\n", wav.c_str()), 1;
  }

  const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The chunk files go beside the input, not into the machine's temporary folder.
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}, {"TMPDIR", dir.string()}};
  std::vector<double> project_s, baseline_s, project_mib, baseline_mib;
  for (int r = 0; r < rounds; ++r) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool project_turn = (turn == 0) == (r % 2 == 0);
      const std::string side = project_turn ? "project" : "baseline";
      const auto out = dir / (side + "-" + std::to_string(r) + ".out");
      std::filesystem::remove(out);
      if (bench::run_to_end({self, "--run", side, wav.string()}, env, out) != 0) {
        return std::fprintf(stderr, "bench-cloud-chunks: the %s run failed; see %s\n", side.c_str(), out.c_str()), 1;
      }
      double seconds = 0, mib = 0;
      if (std::sscanf(bench::read_from(out).c_str(), "%lf %lf", &seconds, &mib) != 2) {
        return std::fprintf(stderr, "bench-cloud-chunks: no figures in %s\n", out.c_str()), 1;
      }
      (project_turn ? project_s : baseline_s).push_back(seconds * 1000);
      (project_turn ? project_mib : baseline_mib).push_back(mib);
    }
  }
  bench::print_comparison({.name = "3 h 16 kHz mono WAV split into cloud chunks", .unit = "ms", .goal = "<= 2x"},
                          project_s, baseline_s);
  bench::print_comparison({.name = "3 h 16 kHz mono WAV split into cloud chunks, peak memory", .unit = "MiB",
                           .goal = "<= 1.5x"},
                          project_mib, baseline_mib);
  return 0;
}
