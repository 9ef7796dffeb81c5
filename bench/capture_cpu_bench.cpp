// Capture CPU: the microphone engine's data callback (conversion, level, chunking, voice activity, hand-off
// to the WAV writer) on the in-memory device host, against a loop that converts the same device samples to
// 16-bit and copies them out. Meant to run under callgrind, which counts the instructions of the one function
// each mode names, so the figure is repeatable on a busy machine:
//   valgrind --tool=callgrind --separate-threads=yes --toggle-collect='orlix::audio::CaptureCallback::on_block*'
//            bench-capture-cpu project <work dir> 60
//   valgrind ... --toggle-collect='orlix::bench::baseline_on_block*' bench-capture-cpu baseline <work dir> 60
// The device delivers 32-bit float mono at 16 kHz in blocks of 512 samples, the sound server's usual offer.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "orlix/audio/engine/audio_engine.h"
#include "orlix/audio/testing/fake_audio_device_host.h"

namespace orlix::bench {

constexpr std::uint32_t kRate = 16000;
constexpr std::size_t kBlockSamples = 512;

// A voice-like signal: bursts of a few harmonics with noise, and quiet gaps, so that the detector sees both.
std::vector<std::vector<unsigned char>> make_blocks(int seconds) {
  const std::size_t total = static_cast<std::size_t>(seconds) * kRate;
  std::vector<std::vector<unsigned char>> blocks;
  std::uint32_t noise = 7;
  std::vector<float> block;
  for (std::size_t i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const bool talking = std::fmod(t, 3.0) < 2.0;
    noise = noise * 1664525u + 1013904223u;
    const double hiss = (static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * 0.01;
    const double voice = talking ? 0.3 * std::sin(2 * M_PI * 180 * t) + 0.1 * std::sin(2 * M_PI * 540 * t) : 0;
    block.push_back(static_cast<float>(voice + hiss));
    if (block.size() == kBlockSamples || i + 1 == total) {
      std::vector<unsigned char> bytes(block.size() * sizeof(float));
      std::memcpy(bytes.data(), block.data(), bytes.size());
      blocks.push_back(std::move(bytes));
      block.clear();
    }
  }
  return blocks;
}

// The floor: one 16-bit sequence per block, converted with the same rule, then copied into a buffer that a
// consumer would read.
struct BaselineSink {
  std::vector<std::int16_t> out;
  std::size_t used = 0;
};

__attribute__((noinline)) void baseline_on_block(const audio::SampleBlock& block, BaselineSink& sink) {
  std::vector<std::int16_t> samples(block.sample_count);
  const auto* in = static_cast<const unsigned char*>(block.bytes);
  for (std::size_t i = 0; i < block.sample_count; ++i) {
    float x;
    std::memcpy(&x, in + i * sizeof(float), sizeof(float));
    x = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    samples[i] = static_cast<std::int16_t>(x * 32767.0f);
  }
  if (sink.used + samples.size() > sink.out.size()) sink.used = 0;
  std::memcpy(sink.out.data() + sink.used, samples.data(), samples.size() * sizeof(std::int16_t));
  sink.used += samples.size();
}

int run_baseline(const std::vector<std::vector<unsigned char>>& blocks) {
  BaselineSink sink;
  sink.out.resize(kRate * 2);
  for (const auto& bytes : blocks) {
    baseline_on_block({audio::SampleFormat::F32, bytes.data(), bytes.size() / sizeof(float)}, sink);
  }
  return sink.used > 0 ? 0 : 1;
}

int run_project(std::vector<std::vector<unsigned char>> blocks, const std::filesystem::path& dir) {
  audio::testing::FakeAudioDeviceHost host;
  auto mic = host.add_device({.name = "Bench Mic",
                              .ranges = {{1, 8000, 48000, audio::SampleFormat::F32}},
                              .default_config = audio::DefaultInputConfig{1, kRate, audio::SampleFormat::F32}});
  host.set_default_input(mic);
  auto engine = audio::AudioEngine::create(host, audio::AudioConfig{}, dir);
  if (!engine) return std::fprintf(stderr, "engine: %s\n", engine.error().to_string().c_str()), 1;
  auto started = (*engine)->start_capture(std::nullopt);
  if (!started) return std::fprintf(stderr, "start: %s\n", started.error().to_string().c_str()), 1;
  auto stream = host.last_stream();
  std::size_t chunks = 0;
  for (auto& bytes : blocks) {
    const std::size_t count = bytes.size() / sizeof(float);
    stream->deliver_raw(audio::SampleFormat::F32, std::move(bytes), count);
    for (;;) {
      const auto got = started->chunks.try_recv();
      if (got.status == audio::BroadcastReceiver<audio::CaptureChunk>::Status::Value) ++chunks;
      else if (got.status != audio::BroadcastReceiver<audio::CaptureChunk>::Status::Lagged) break;
    }
  }
  auto result = (*engine)->stop();
  if (!result) return std::fprintf(stderr, "stop: %s\n", result.error().to_string().c_str()), 1;
  std::filesystem::remove(result->path);
  return chunks > 0 ? 0 : 1;
}

}  // namespace orlix::bench

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench-capture-cpu project|baseline <work dir> <seconds of audio>\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::filesystem::path dir = std::filesystem::path(argv[2]) / "capture";
  std::filesystem::create_directories(dir);
  auto blocks = orlix::bench::make_blocks(std::atoi(argv[3]));
  if (mode == "project") return orlix::bench::run_project(std::move(blocks), dir);
  if (mode == "baseline") return orlix::bench::run_baseline(blocks);
  return 2;
}
