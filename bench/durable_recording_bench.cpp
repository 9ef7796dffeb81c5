// Durable recording: 60 minutes of 16 kHz mono audio in 100 ms blocks through the project's durable WAV
// writer (its own thread, a header rewrite and a sync every second of audio), against a loop that appends the
// same bytes to a file and calls fsync once per audio second. Runs take turns; the figure is the wall time
// from the first block to the finished, synced file.
//   bench-durable-recording <work dir> [rounds]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench_driver.h"
#include "bench_report.h"
#include "orlix/audio/engine/durable_writer.h"
#include "orlix/audio/engine/recording_file.h"
#include "orlix/audio/engine/wav_header.h"

namespace {

using namespace orlix;

constexpr std::uint32_t kRate = 16000;
constexpr std::size_t kBlockSamples = kRate / 10;
constexpr std::size_t kBlocks = 60 * 60 * 10;
constexpr std::size_t kBlocksPerSecond = 10;

// One minute of a tone with some noise, repeated; the bytes do not matter to either side, only their number.
std::vector<std::vector<std::int16_t>> make_blocks() {
  std::vector<std::vector<std::int16_t>> minute(600, std::vector<std::int16_t>(kBlockSamples));
  std::uint32_t noise = 1;
  for (std::size_t b = 0; b < minute.size(); ++b) {
    for (std::size_t i = 0; i < kBlockSamples; ++i) {
      noise = noise * 1664525u + 1013904223u;
      const double t = static_cast<double>(b * kBlockSamples + i) / kRate;
      minute[b][i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 220 * t) + (noise >> 20) - 2048);
    }
  }
  return minute;
}

double project_run(const std::filesystem::path& dir, const std::vector<std::vector<std::int16_t>>& minute,
                   std::uint64_t& overrun) {
  auto prepared = audio::prepare_recording(dir);
  if (!prepared) return std::fprintf(stderr, "prepare: %s\n", prepared.error().to_string().c_str()), -1;
  const auto path = prepared->path();
  auto started = audio::start_durable_writer(std::move(*prepared), {.channels = 1, .sample_rate_hz = kRate});
  if (!started) return std::fprintf(stderr, "start: %s\n", started.error().to_string().c_str()), -1;
  // The capture would deliver a block every 100 ms; here the blocks come as fast as the writer takes them.
  // The producer stays at most kAhead blocks in front of what the file holds, so the writer's channel (512
  // commands) never overflows and every block is written as audio, with its checkpoints.
  constexpr std::size_t kAhead = 256;
  const auto blocks_in_file = [&] {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec || size < audio::kPlainWavHeaderBytes ? 0 : (size - audio::kPlainWavHeaderBytes) / (kBlockSamples * 2);
  };
  std::size_t written = 0;
  const double start = bench::now_seconds();
  for (std::size_t b = 0; b < kBlocks; ++b) {
    if (b >= written + kAhead) {
      while (b >= (written = blocks_in_file()) + kAhead) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    started->input.enqueue(minute[b % minute.size()]);
  }
  auto report = std::move(started->writer).finish(audio::DurableWriterEnd::Finalize);
  const double elapsed = bench::now_seconds() - start;
  if (!report) return std::fprintf(stderr, "finish: %s\n", report.error().to_string().c_str()), -1;
  if (report->samples_written != kBlocks * kBlockSamples) {
    std::fprintf(stderr, "bench-durable-recording: %llu samples written\n",
                 static_cast<unsigned long long>(report->samples_written));
    return -1;
  }
  overrun += report->overrun_samples;
  std::filesystem::remove(path);
  return elapsed;
}

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

double baseline_run(const std::filesystem::path& dir, const std::vector<std::vector<std::int16_t>>& minute) {
  const auto path = dir / "baseline.wav";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  const std::vector<std::uint8_t> header = audio::encode_wav_header({.channels = 1, .sample_rate_hz = kRate}, 0);
  bool ok = write_all(fd, header.data(), header.size()) && ::fsync(fd) == 0;
  const double start = bench::now_seconds();
  for (std::size_t b = 0; ok && b < kBlocks; ++b) {
    const auto& block = minute[b % minute.size()];
    ok = write_all(fd, block.data(), block.size() * sizeof(std::int16_t));
    if (ok && (b + 1) % kBlocksPerSecond == 0) ok = ::fsync(fd) == 0;
  }
  ok = ok && ::fsync(fd) == 0;
  const double elapsed = bench::now_seconds() - start;
  ::close(fd);
  std::filesystem::remove(path);
  return ok ? elapsed : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = bench::parse_arguments(argc, argv);
  if (!args) return 2;
  const std::filesystem::path dir = args->work_dir / "recordings";
  std::filesystem::create_directories(dir);
  const auto minute = make_blocks();
  std::vector<double> project, baseline;
  std::uint64_t overrun = 0;
  const bool completed = bench::take_turns(args->rounds, [&](bool project_turn, int) {
    const double s = project_turn ? project_run(dir, minute, overrun) : baseline_run(dir, minute);
    if (s < 0) return false;
    (project_turn ? project : baseline).push_back(s);
    return true;
  });
  if (!completed) return 1;
  // An overrun would have turned audio into silence written in larger pieces with fewer checkpoints.
  if (overrun > 0) {
    std::fprintf(stderr, "bench-durable-recording: %llu samples overran the writer's channel\n",
                 static_cast<unsigned long long>(overrun));
    return 1;
  }
  bench::print_comparison({.name = "durable recording (60 min audio)", .unit = "s", .goal = ">= 0.5x speed",
                           .invert = true},
                          project, baseline);
  return 0;
}
