// WAV files as the local engine reads them: the 30-minute cap, the index-mapping resampler, channel averaging,
// the sample encodings and the files it refuses.
#include "orlix/stt/whisper/wav_16k.h"

#include <gtest/gtest.h>

#include <cmath>

#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/core/testing/temp_dir.h"

namespace orlix::stt {
namespace {

using audio::testing::WavFileLayout;
using audio::testing::write_wav_file;

std::vector<std::uint8_t> pcm16(const std::vector<std::int16_t>& samples) { return audio::testing::pcm16_bytes(samples); }

// The reader takes a path, so each test here goes through a real file: write() builds one in the
// test's own directory and its path goes straight to read_wav_16k_mono or wav_duration_ms.
class Wav16kTest : public ::testing::Test {
 protected:
  // The header comes from the layout and the samples from `data`, so a test can make the two
  // disagree. The counter rises before its use, giving f1.wav, f2.wav and so on, and no case in a
  // loop overwrites an earlier one.
  std::filesystem::path write(const WavFileLayout& layout, const std::vector<std::uint8_t>& data) {
    const auto path = dir_.path() / ("f" + std::to_string(++n_) + ".wav");
    write_wav_file(path, layout, data);
    return path;
  }
  orlix::testing::TempDir dir_;
  int n_ = 0;
};

// A header that declares `frames` 8-bit mono frames at 16 kHz and holds only a few: past the cap check the read
// stops at the missing data, so the two outcomes tell whether the cap let the file through.
TEST_F(Wav16kTest, ThirtyMinutesPassAndOneMillisecondMoreFails) {
  struct Case {
    std::uint32_t frames;
    bool passes;
  };
  // 30 minutes are 30 * 60 * 16000 = 28'800'000 frames. The cap works in whole milliseconds, 16
  // frames each: one frame more is still 1'800'000 ms after rounding down and passes, 16 more make
  // 1'800'001 ms and fail.
  const Case cases[] = {{28'800'000, true}, {28'800'001, true}, {28'800'016, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    // One 8-bit mono frame is one byte, so the declared byte count equals the frame count and
    // nobody has to write 28 MB. The 64 bytes present hold 128, the zero level of unsigned 8-bit
    // audio.
    const auto path = write({.sample_rate_hz = 16000, .bits_per_sample = 8, .declared_data_bytes = c.frames},
                            std::vector<std::uint8_t>(64, 128));
    auto wav = read_wav_16k_mono(path);
    ASSERT_FALSE(wav);
    if (c.passes) {
      // rfind with start 0 tests for a prefix; the decoder's detail after it is left open.
      EXPECT_EQ(wav.error().to_string().rfind("Audio error: Failed to decode WAV sample: ", 0), 0u)
          << wav.error().to_string();
    } else {
      EXPECT_TRUE(is_local_duration_limit(wav.error()));
      EXPECT_EQ(wav.error().to_string(),
                "Service not available: Local Whisper is limited to 30 minutes; use cloud transcription or retry when "
                "online");
    }
  }
}

TEST_F(Wav16kTest, RatesMapOntoTheSixteenKilohertzGridByIndex) {
  struct Case {
    std::uint32_t rate;
    std::size_t frames;
  };
  const Case cases[] = {{8000, 10}, {16000, 10}, {48000, 30}, {44100, 441}, {22050, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    std::vector<std::int16_t> samples(c.frames);
    // Each sample holds its own frame number, so an output value tells which source frame it was
    // taken from.
    for (std::size_t i = 0; i < c.frames; ++i) samples[i] = static_cast<std::int16_t>(i);
    auto wav = read_wav_16k_mono(write({.sample_rate_hz = c.rate}, pcm16(samples)));
    ASSERT_TRUE(wav) << wav.error().to_string();
    std::vector<float> expected;
    // Output v takes frame floor(v * rate / 16000), with no interpolation: at 44.1 kHz outputs 0
    // to 3 take frames 0, 2, 5 and 8. The loop has no bound of its own and ends at the first index
    // past the file.
    for (std::uint64_t v = 0;; ++v) {
      const std::uint64_t w = v * c.rate / 16000;
      if (w >= c.frames) break;
      expected.push_back(static_cast<float>(w) / 32768.0f);
    }
    // Exact comparison works because dividing a 16-bit integer by 32768 loses nothing in a float.
    EXPECT_EQ(wav->samples, expected);
    // The duration comes from the source frames and rounds down: 10 frames at 8 kHz are 1.25 ms,
    // reported as 1.
    EXPECT_EQ(wav->duration_ms, c.frames * 1000 / c.rate);
  }
  // The spelled-out cases: 8 kHz doubles every frame, 48 kHz keeps frames 0, 3, 6, ...
  auto doubled = read_wav_16k_mono(write({.sample_rate_hz = 8000}, pcm16({100, 200})));
  ASSERT_TRUE(doubled);
  EXPECT_EQ(doubled->samples, (std::vector<float>{100 / 32768.0f, 100 / 32768.0f, 200 / 32768.0f, 200 / 32768.0f}));
  // The fourth output would need frame 9 of 8, so the result ends at three and frame 7 is never
  // used.
  auto thinned = read_wav_16k_mono(write({.sample_rate_hz = 48000}, pcm16({0, 1, 2, 3, 4, 5, 6, 7})));
  ASSERT_TRUE(thinned);
  EXPECT_EQ(thinned->samples, (std::vector<float>{0, 3 / 32768.0f, 6 / 32768.0f}));
}

// Files longer than one read block, whose frames straddle the blocks (three channels) or fall between grid
// points: every output is the average of the frame the grid names, as a frame-by-frame fold computes it.
TEST_F(Wav16kTest, LongFilesKeepTheGridAndTheAveragesAcrossReadBlocks) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t rate;
  };
  // The grid steps are 2.75625, 3, 6, 0.6890625 and 1.378125 source frames. The fourth case
  // therefore repeats frames while the others skip some.
  const Case cases[] = {{3, 44100}, {2, 48000}, {1, 96000}, {3, 11025}, {5, 22050}};
  constexpr std::size_t kFrames = 40'000;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels at " << c.rate);
    std::vector<std::int16_t> samples(kFrames * c.channels);
    std::uint32_t noise = 7;
    // Unsigned wrap-around drives this generator, and its upper 16 bits are kept because the low
    // ones repeat after short periods. The seed restarts for each case, so every run compares the
    // same samples.
    for (auto& s : samples) s = static_cast<std::int16_t>((noise = noise * 1664525u + 1013904223u) >> 16);
    auto wav = read_wav_16k_mono(write({.channels = c.channels, .sample_rate_hz = c.rate}, pcm16(samples)));
    ASSERT_TRUE(wav) << wav.error().to_string();
    std::vector<float> expected;
    for (std::uint64_t v = 0;; ++v) {
      const std::uint64_t frame = v * c.rate / 16000;
      if (frame >= kFrames) break;
      float sum = 0.0f;
      // Up to five scaled 16-bit samples add up exactly in a float, so the division after the loop
      // is the only rounding. Dividing each channel before adding would round several times and
      // could break the exact comparison for 3 or 5 channels.
      for (std::size_t ch = 0; ch < c.channels; ++ch) sum += samples[frame * c.channels + ch] / 32768.0f;
      expected.push_back(sum / static_cast<float>(c.channels));
    }
    EXPECT_EQ(wav->samples, expected);
  }
}

TEST_F(Wav16kTest, EncodingsAndChannelsBecomeMonoFloats) {
  struct Case {
    const char* name;
    WavFileLayout layout;
    std::vector<std::uint8_t> data;
    std::vector<float> expected;
  };
  const float f_half = 0.5f;
  std::vector<std::uint8_t> float_data(8);
  std::memcpy(float_data.data(), &f_half, 4);
  const float f_neg = -0.25f;
  std::memcpy(float_data.data() + 4, &f_neg, 4);
  // Integer samples are little-endian and divided by half their range: (192 - 128) / 128 = 0.5,
  // and the bytes 00 00 40 are 0x400000 / 0x800000 = 0.5. Format tag 3 alone separates the float
  // case from the 32-bit integer one. The second stereo frame gives (0.5 + 0) / 2 = 0.25.
  const Case cases[] = {
      {"8-bit offset binary", {.sample_rate_hz = 16000, .bits_per_sample = 8}, {192, 64}, {0.5f, -0.5f}},
      {"16-bit", {.sample_rate_hz = 16000}, pcm16({16384, -32768}), {0.5f, -1.0f}},
      {"24-bit", {.sample_rate_hz = 16000, .bits_per_sample = 24}, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}, {0.5f, -0.5f}},
      {"32-bit", {.sample_rate_hz = 16000, .bits_per_sample = 32}, {0, 0, 0, 0x40, 0, 0, 0, 0xC0}, {0.5f, -0.5f}},
      {"float", {.format_tag = 3, .sample_rate_hz = 16000, .bits_per_sample = 32}, float_data, {0.5f, -0.25f}},
      {"stereo averaged", {.channels = 2, .sample_rate_hz = 16000}, pcm16({16384, -16384, 16384, 0}), {0.0f, 0.25f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto wav = read_wav_16k_mono(write(c.layout, c.data));
    ASSERT_TRUE(wav) << wav.error().to_string();
    EXPECT_EQ(wav->samples, c.expected);
  }
}

TEST_F(Wav16kTest, MalformedFilesAreRefused) {
  struct Case {
    const char* name;
    WavFileLayout layout;
    std::vector<std::uint8_t> data;
    std::string error;
  };
  // The first case sets block_align to 2, so the channel count is the field at fault and not a
  // zero block size. The last holds three samples for two channels, one and a half frames: the
  // whole file is refused, and the complete first frame is not returned.
  const Case cases[] = {
      {"zero channels", {.channels = 0, .sample_rate_hz = 16000, .block_align = 2}, pcm16({1, 2}),
       "Audio error: WAV has an invalid audio format"},
      {"zero rate", {.sample_rate_hz = 0}, pcm16({1, 2}), "Audio error: WAV has an invalid audio format"},
      {"cut frame", {.channels = 2, .sample_rate_hz = 16000}, pcm16({1, 2, 3}),
       "Audio error: WAV ended in the middle of an audio frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto wav = read_wav_16k_mono(write(c.layout, c.data));
    ASSERT_FALSE(wav);
    EXPECT_EQ(wav.error().to_string(), c.error);
  }
  auto missing = read_wav_16k_mono(dir_.path() / "missing.wav");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string().rfind("Audio error: Failed to read WAV file: ", 0), 0u);
}

TEST_F(Wav16kTest, DurationIsUnknownForUnreadableHeaders) {
  // 32000 frames at 16 kHz are 2000 ms. The zero rate and the missing file, errors for the full
  // read, become an empty value here.
  EXPECT_EQ(wav_duration_ms(write({.sample_rate_hz = 16000}, pcm16(std::vector<std::int16_t>(32000)))), 2000u);
  EXPECT_EQ(wav_duration_ms(write({.sample_rate_hz = 0}, pcm16({1}))), std::nullopt);
  EXPECT_EQ(wav_duration_ms(dir_.path() / "missing.wav"), std::nullopt);
}

}  // namespace
}  // namespace orlix::stt
