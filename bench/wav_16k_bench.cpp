// WAV to the local engine's buffer: a 30-minute 48 kHz stereo 16-bit file (written once into the work dir)
// read into mono 16 kHz floats by the project's reader, against a plain loop that streams the data chunk in
// 64 KiB reads, averages each frame and keeps every third one into a buffer reserved once. Each run is a child
// process of its own, so that its peak resident memory is its own; runs take turns. Figures: the wall time of
// the read and the peak resident memory of the process.
//   bench-wav-16k <work dir> [rounds]
//   bench-wav-16k --run project|baseline <wav>      (one run; prints "<seconds> <peak MiB>")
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
#include "orlix/stt/whisper/wav_16k.h"

namespace {

using namespace orlix;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint64_t kFrames = std::uint64_t{kRate} * 30 * 60;
constexpr std::uint32_t kHeaderBytes = 44;

void put_u16(std::ofstream& out, std::uint16_t v) { out.put(static_cast<char>(v)).put(static_cast<char>(v >> 8)); }
void put_u32(std::ofstream& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
}

// A tone in each channel with some noise, written a second at a time.
bool write_input(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  const auto data_bytes = static_cast<std::uint32_t>(kFrames * kChannels * 2);
  out.write("RIFF", 4);
  put_u32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, kChannels);
  put_u32(out, kRate);
  put_u32(out, kRate * kChannels * 2);
  put_u16(out, kChannels * 2);
  put_u16(out, 16);
  out.write("data", 4);
  put_u32(out, data_bytes);
  std::vector<std::int16_t> second(std::size_t{kRate} * kChannels);
  std::uint32_t noise = 1;
  for (std::uint64_t s = 0; s < kFrames / kRate; ++s) {
    for (std::size_t f = 0; f < kRate; ++f) {
      noise = noise * 1664525u + 1013904223u;
      const double t = static_cast<double>(f) / kRate;
      second[2 * f] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 220 * t) + (noise >> 22) - 512);
      second[2 * f + 1] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 330 * t) - (noise >> 22) + 512);
    }
    out.write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size() * 2));
  }
  return static_cast<bool>(out);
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

double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int run_once(const std::string& side, const std::filesystem::path& wav) {
  const double start = bench::now_seconds();
  std::size_t samples = 0;
  if (side == "project") {
    auto read = stt::read_wav_16k_mono(wav);
    if (!read) return std::fprintf(stderr, "read_wav_16k_mono: %s\n", read.error().to_string().c_str()), 1;
    samples = read->samples.size();
  } else {
    samples = baseline_read(wav);
  }
  const double elapsed = bench::now_seconds() - start;
  if (samples != kFrames / 3) {
    return std::fprintf(stderr, "%s: %zu samples, expected %llu\n", side.c_str(), samples,
                        static_cast<unsigned long long>(kFrames / 3)), 1;
  }
  std::printf("%.6f %.1f\n", elapsed, peak_mib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--run") return run_once(argv[2], argv[3]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-wav-16k <work dir> [rounds]\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]) / "wav-16k";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::filesystem::create_directories(dir);
  const auto wav = dir / "30min-48k-stereo.wav";
  if (!std::filesystem::exists(wav) && !write_input(wav)) {
    return std::fprintf(stderr, "bench-wav-16k: cannot write %s\n", wav.c_str()), 1;
  }

  const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"}};
  std::vector<double> project_s, baseline_s, project_mib, baseline_mib;
  for (int r = 0; r < rounds; ++r) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool project_turn = (turn == 0) == (r % 2 == 0);
      const std::string side = project_turn ? "project" : "baseline";
      const auto out = dir / (side + "-" + std::to_string(r) + ".out");  // the child appends to its output file
      std::filesystem::remove(out);
      if (bench::run_to_end({self, "--run", side, wav.string()}, env, out) != 0) {
        return std::fprintf(stderr, "bench-wav-16k: the %s run failed; see %s\n", side.c_str(), out.c_str()), 1;
      }
      double seconds = 0, mib = 0;
      if (std::sscanf(bench::read_from(out).c_str(), "%lf %lf", &seconds, &mib) != 2) {
        return std::fprintf(stderr, "bench-wav-16k: no figures in %s\n", out.c_str()), 1;
      }
      (project_turn ? project_s : baseline_s).push_back(seconds * 1000);
      (project_turn ? project_mib : baseline_mib).push_back(mib);
    }
  }
  bench::print_comparison({.name = "30 min 48 kHz stereo WAV to 16 kHz", .unit = "ms", .goal = "<= 2x"}, project_s,
                          baseline_s);
  bench::print_comparison({.name = "30 min 48 kHz stereo WAV to 16 kHz, peak memory", .unit = "MiB",
                           .goal = "<= 1.1x"},
                          project_mib, baseline_mib);
  return 0;
}
