// The capture road's measures pinned bit for bit: the voice detector's scores and levels, the block level and
// the sample conversion of every capture format, on the recorded sentence and on made-up signals whose
// lengths leave every possible tail after a run of whole vector lanes. The digests are those of plain
// one-sample-at-a-time loops over the documented formulas; any faster form must give the very same bits,
// because users tune their thresholds against these scores and a recording must not change with a rebuild.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "orlix/audio/engine/sample_conversion.h"
#include "orlix/audio/vad/voice_activity_detector.h"
#include "orlix/audio/testing/wav_samples.h"

namespace orlix::audio {
namespace {

namespace fs = std::filesystem;

// FNV-1a over the bits of every value fed in, so one digest stands for a long sequence of exact results.
class Digest {
 public:
  void add(float value) { add_bits(std::bit_cast<std::uint32_t>(value), 4); }
  void add(std::int16_t value) { add_bits(static_cast<std::uint16_t>(value), 2); }
  void add(std::uint64_t value) { add_bits(value, 8); }
  std::uint64_t value() const { return hash_; }

 private:
  void add_bits(std::uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      hash_ = (hash_ ^ ((bits >> (8 * i)) & 0xff)) * 0x100000001b3ull;
    }
  }
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

std::vector<std::int16_t> recorded_sentence() {
  return orlix::audio::testing::wav_samples(fs::path(ORLIX_AUDIO_FIXTURES_DIR) / "speech_16k.wav");
}

// Two seconds of harmonics over hiss, then a second of hiss alone, repeated: the detector sees both.
std::vector<std::int16_t> voice_and_pauses(std::size_t n) {
  std::vector<std::int16_t> out(n);
  std::uint32_t noise = 7;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / 16000.0;
    noise = noise * 1664525u + 1013904223u;
    const double hiss = (static_cast<double>(noise >> 8) / (1u << 24) - 0.5) * 0.01;
    const double voice =
        std::fmod(t, 3.0) < 2.0 ? 0.3 * std::sin(2 * M_PI * 180 * t) + 0.1 * std::sin(2 * M_PI * 540 * t) : 0;
    out[i] = static_cast<std::int16_t>((voice + hiss) * 32767.0);
  }
  return out;
}

// Uniform 16-bit values from a fixed generator, the extremes included.
std::vector<std::int16_t> full_range_noise(std::size_t n, std::uint32_t seed) {
  std::vector<std::int16_t> out(n);
  for (auto& s : out) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<std::int16_t>(seed >> 16);
  }
  return out;
}

// Runs one detector over consecutive chunks of `samples` and digests every score and level, the block level of
// each chunk included.
struct DetectorRun {
  std::uint64_t digest;
  int above_threshold;
};

DetectorRun run_detector(const std::vector<std::int16_t>& samples, std::size_t chunk) {
  VoiceActivityDetector vad(0.3f);
  Digest digest;
  int above = 0;
  for (std::size_t at = 0; at < samples.size(); at += chunk) {
    const std::span<const std::int16_t> part(samples.data() + at, std::min(chunk, samples.size() - at));
    const float score = vad.detect(part);
    digest.add(score);
    digest.add(vad.last_rms());
    digest.add(block_level(part));
    if (score > vad.threshold()) ++above;
  }
  return {digest.value(), above};
}

TEST(CaptureMeasuresPinnedTest, DetectorAndLevelOnLongSignals) {
  struct Case {
    std::string name;
    std::vector<std::int16_t> samples;
    std::size_t chunk;
    std::uint64_t digest;
    int above_threshold;
  };
  const Case cases[] = {
      {"recorded_sentence_in_live_chunks", recorded_sentence(), 1600, 0xe6d29e1531bf6d4eull, 33},
      {"recorded_sentence_in_device_blocks", recorded_sentence(), 512, 0x1f08a5b6d068b1a2ull, 103},
      {"voice_and_pauses_in_live_chunks", voice_and_pauses(16000 * 9), 1600, 0x7244fedf02e6a663ull, 60},
      {"full_range_noise_in_live_chunks", full_range_noise(16000 * 2, 11), 1600, 0xe3809300ac26d821ull, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.samples.size(), 16000u);
    const DetectorRun run = run_detector(c.samples, c.chunk);
    EXPECT_EQ(run.digest, c.digest) << std::hex << "0x" << run.digest;
    EXPECT_EQ(run.above_threshold, c.above_threshold);
  }
}

// Every length from 1 to 40 and a few around the chunk sizes, each on a fresh detector, so that no tail after
// whole lanes goes unchecked.
TEST(CaptureMeasuresPinnedTest, DetectorAndLevelOnEveryShortLength) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 1; n <= 40; ++n) lengths.push_back(n);
  for (std::size_t n : {511u, 512u, 513u, 1599u, 1600u, 1601u}) lengths.push_back(n);
  struct Signal {
    std::string name;
    std::vector<std::int16_t> samples;
    std::uint64_t digest;
  };
  const Signal signals[] = {
      {"full_range_noise", full_range_noise(1601, 3), 0xec7fb77e784c1f4dull},
      {"voice", voice_and_pauses(1601), 0xd1bec151caeb4648ull},
      {"all_most_negative", std::vector<std::int16_t>(1601, -32768), 0xd178548123b368ddull},
      {"silence", std::vector<std::int16_t>(1601, 0), 0x92c8b191f787f08dull},
  };
  for (const Signal& s : signals) {
    SCOPED_TRACE(s.name);
    Digest digest;
    for (const std::size_t n : lengths) {
      const std::span<const std::int16_t> part(s.samples.data(), n);
      VoiceActivityDetector vad(0.3f);
      digest.add(vad.detect(part));
      digest.add(vad.last_rms());
      digest.add(block_level(part));
    }
    EXPECT_EQ(digest.value(), s.digest) << std::hex << "0x" << digest.value();
  }
}

// Device bytes of every capture format: values from a fixed generator spanning past full scale, with the
// special values (NaN, infinities, the exact limits) spread among them.
template <class T>
std::vector<unsigned char> device_bytes(std::size_t n, std::uint32_t seed) {
  std::vector<T> values(n);
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double unit = static_cast<double>(seed) / 4294967296.0;  // [0, 1)
    if constexpr (std::is_floating_point_v<T>) {
      const T specials[] = {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity(),
                            -std::numeric_limits<T>::infinity(), T(1), T(-1), T(0), T(-0.0),
                            std::numeric_limits<T>::denorm_min(), T(32767.0 / 32768.0)};
      values[i] = i % 13 < std::size(specials) && i % 7 == 0 ? specials[i % 13] : static_cast<T>(unit * 2.6 - 1.3);
    } else {
      const double span = static_cast<double>(std::numeric_limits<T>::max()) - std::numeric_limits<T>::min();
      values[i] = i % 11 == 0   ? std::numeric_limits<T>::min()
                  : i % 11 == 1 ? std::numeric_limits<T>::max()
                                : static_cast<T>(std::numeric_limits<T>::min() + unit * span);
    }
  }
  std::vector<unsigned char> bytes(n * sizeof(T));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

TEST(CaptureMeasuresPinnedTest, ConversionOfEveryFormatAndLength) {
  struct Case {
    std::string name;
    SampleFormat format;
    std::vector<unsigned char> bytes;
    std::size_t sample_size;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"f32", SampleFormat::F32, device_bytes<float>(1200, 5), sizeof(float), 0xdb5bd0512522045eull},
      {"i16", SampleFormat::I16, device_bytes<std::int16_t>(1200, 6), sizeof(std::int16_t), 0x6f1e6992c9812428ull},
      {"i32", SampleFormat::I32, device_bytes<std::int32_t>(1200, 7), sizeof(std::int32_t), 0x78352224841f4c3dull},
      {"f64", SampleFormat::F64, device_bytes<double>(1200, 8), sizeof(double), 0xa3b066c6fa3dcdeaull},
      {"u16", SampleFormat::U16, device_bytes<std::uint16_t>(1200, 9), sizeof(std::uint16_t), 0x4c1b5a1d86be04edull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Digest digest;
    const std::size_t total = c.bytes.size() / c.sample_size;
    // Lengths 1..40 from a few offsets (so that the data is not always aligned), then the whole block, each
    // plain and downmixed from 2, 3 and 6 channels.
    std::vector<std::pair<std::size_t, std::size_t>> views;
    for (std::size_t offset : {0u, 1u, 3u}) {
      for (std::size_t n = 1; n <= 40; ++n) views.emplace_back(offset, n);
    }
    views.emplace_back(0, total);
    for (const auto& [offset, n] : views) {
      const SampleBlock block{c.format, c.bytes.data() + offset * c.sample_size, n};
      for (const std::uint16_t channels : {1, 2, 3, 6}) {
        const auto out = to_i16_samples(block, channels, channels > 1);
        digest.add(static_cast<std::uint64_t>(out.size()));
        for (const std::int16_t s : out) digest.add(s);
      }
    }
    EXPECT_EQ(digest.value(), c.digest) << std::hex << "0x" << digest.value();
  }
}

}  // namespace
}  // namespace orlix::audio
