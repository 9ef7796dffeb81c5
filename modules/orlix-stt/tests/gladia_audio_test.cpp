// The audio steps before an upload: every sample encoding to 16-bit, the downmix and the linear resampler with
// their truncation, the 44-byte WAV that goes out, and the files that are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/stt/gladia/gladia_engine.h"

namespace orlix::stt {
namespace {

using audio::testing::WavFileLayout;
using Samples = std::vector<std::int16_t>;

// Runs each audio step by itself on small hand-checked inputs, then chains them on an empty
// recording. The fixture writes a layout and raw data bytes as a file, and read_wav turns that
// into samples, a rate and a channel count. Downmix, resampling and WAV writing are static calls
// on plain sample vectors, so no engine object or service is involved. Both divisions that meet a
// negative value expect truncation toward zero.
class GladiaAudioTest : public ::testing::Test {
 protected:
  // The counter rises before use, giving f1.wav, f2.wav and so on, so the cases of one table do
  // not overwrite each other's file.
  std::filesystem::path write(const WavFileLayout& layout, const std::vector<std::uint8_t>& data) {
    const auto path = dir_.path() / ("f" + std::to_string(++n_) + ".wav");
    audio::testing::write_wav_file(path, layout, data);
    return path;
  }
  orlix::testing::TempDir dir_;
  int n_ = 0;
};

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST_F(GladiaAudioTest, EverySampleEncodingBecomesSixteenBits) {
  // 1.5 is clamped to 1.0 and -2.0 to -1.0. The scale is 32767 both ways, so -1.0 gives -32767 and
  // not -32768; 0.49999 * 32767 is about 16383.17, which becomes 16383.
  const float floats[] = {1.5f, -1.0f, 0.49999f, -2.0f};
  struct Case {
    const char* name;
    WavFileLayout layout;
    std::vector<std::uint8_t> data;
    Samples expect;
  };
  // Unsigned 8-bit has its zero at 0x80: 0xFF gives (255 - 128) * 256 = 32512. Wider integers keep
  // their top 16 bits, which rounds negatives down: -0x123456 is stored as AA CB ED, and its top
  // half 0xEDCB is -0x1235, not -0x1234.
  const Case cases[] = {
      {"unsigned_8_bit", {.bits_per_sample = 8}, bytes({0x80, 0xFF, 0x00}), {0, 32512, -32768}},
      {"16_bit_unchanged", {}, audio::testing::pcm16_bytes(Samples{-32768, -1, 0, 32767}), {-32768, -1, 0, 32767}},
      // 0x123456 and -0x123456 in three bytes.
      {"24_bit_in_3_bytes", {.bits_per_sample = 24}, bytes({0x56, 0x34, 0x12, 0xAA, 0xCB, 0xED}), {0x1234, -0x1235}},
      // The 24 significant bits fill the top of each 4-byte container.
      {"24_bit_in_4_bytes",
       {.format_tag = 0xFFFE, .bits_per_sample = 32, .valid_bits = 24},
       bytes({0x00, 0x56, 0x34, 0x12, 0x00, 0xAA, 0xCB, 0xED}),
       {0x1234, -0x1235}},
      {"32_bit", {.bits_per_sample = 32}, bytes({0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80}), {0x1234, -32768}},
      {"float_clamped_and_truncated",
       {.format_tag = 3, .bits_per_sample = 32},
       audio::testing::float_bytes(floats),
       {32767, -32767, 16383, -32767}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto audio = GladiaEngine::read_wav(write(c.layout, c.data));
    ASSERT_TRUE(audio) << audio.error().to_string();
    EXPECT_EQ(audio->samples, c.expect);
    // No case sets a rate or a channel count, so these two are the layout's defaults.
    EXPECT_EQ(audio->sample_rate_hz, 48000u);
    EXPECT_EQ(audio->channels, 1);
  }
}

TEST_F(GladiaAudioTest, RefusedFilesNameTheirFault) {
  struct Case {
    const char* name;
    WavFileLayout layout;
    std::string expect;
  };
  // The 12-bit file has a text of its own, without the "Failed to open WAV" part. The 8-byte frame
  // in the last text is one channel of 64 bits.
  const Case cases[] = {
      {"twelve_bits", {.bits_per_sample = 12, .block_align = 2}, "IO error: Unsupported bit depth: 12"},
      {"zero_channels", {.channels = 0, .block_align = 2},
       "IO error: Failed to open WAV: the format chunk declares 0 channels"},
      {"zero_hertz", {.sample_rate_hz = 0}, "IO error: Failed to open WAV: the format chunk declares a sample rate of 0 Hz"},
      {"float_of_64_bits", {.format_tag = 3, .bits_per_sample = 64},
       "IO error: Failed to open WAV: unsupported sample format: tag float, 64 bits in 8-byte frames of 1 channels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto audio = GladiaEngine::read_wav(write(c.layout, std::vector<std::uint8_t>(8, 0)));
    ASSERT_FALSE(audio);
    EXPECT_EQ(audio.error().to_string(), c.expect);
  }
  const auto not_wav = dir_.path() / "notes.txt";
  orlix::testing::write_file(not_wav, "plain text, not audio");
  auto audio = GladiaEngine::read_wav(not_wav);
  ASSERT_FALSE(audio);
  EXPECT_EQ(audio.error().to_string(), "IO error: Failed to open WAV: not a RIFF/WAVE file");
}

TEST_F(GladiaAudioTest, ADataChunkThatEndsEarlyKeepsWhatItHolds) {
  // The header promises 400 bytes but three samples fill only 6. With two channels that is a frame
  // and a half, and the odd sample is kept.
  const auto path = write({.channels = 2, .declared_data_bytes = 400}, audio::testing::pcm16_bytes(Samples{1, 2, 3}));
  auto audio = GladiaEngine::read_wav(path);
  ASSERT_TRUE(audio) << audio.error().to_string();
  EXPECT_EQ(audio->samples, (Samples{1, 2, 3}));
  EXPECT_EQ(audio->channels, 2);
}

TEST(GladiaDownmix, SumsEachFrameAndDividesByTheChannelCount) {
  // -3 + 0 halves to -1, where flooring would give -2.
  EXPECT_EQ(GladiaEngine::downmix_to_mono(Samples{1000, 3000, -3, 0}, 2), (Samples{2000, -1}));
  // The lone 7 is still divided by the full channel count: 7 / 2 = 3.
  EXPECT_EQ(GladiaEngine::downmix_to_mono(Samples{1000, 3000, 7}, 2), (Samples{2000, 3}));
  // The sum, 98301, does not fit 16 bits, so it has to be held in a wider type until the division.
  EXPECT_EQ(GladiaEngine::downmix_to_mono(Samples{32767, 32767, 32767}, 3), (Samples{32767}));
  EXPECT_EQ(GladiaEngine::downmix_to_mono(Samples{5, -5}, 1), (Samples{5, -5}));
}

TEST(GladiaResample, InterpolatesLinearlyOntoTheSixteenKilohertzGrid) {
  const Samples ramp{0, 100, 200, 300};
  EXPECT_EQ(GladiaEngine::resample_to_16khz(ramp, 32000), (Samples{0, 200}));
  // Each output step is half an input sample. The last position, 3.5, has no right-hand neighbour,
  // so the final 300 is repeated.
  EXPECT_EQ(GladiaEngine::resample_to_16khz(ramp, 8000), (Samples{0, 50, 100, 150, 200, 250, 300, 300}));
  EXPECT_EQ(GladiaEngine::resample_to_16khz(ramp, 16000), ramp);
  // Halfway from -3 to 0 is -1.5, truncated toward zero.
  EXPECT_EQ(GladiaEngine::resample_to_16khz(Samples{0, -3, 0}, 24000), (Samples{0, -1}));
  EXPECT_TRUE(GladiaEngine::resample_to_16khz({}, 44100).empty());
}

TEST(GladiaWavBytes, HeaderMatchesTheGoldenCopy) {
  // Numbers are little-endian: 0x3E80 is 16000 Hz and 0x7D00 is 32000 bytes per second. The RIFF
  // size 40 is the 36 header bytes after that field plus 4 bytes of samples.
  const std::uint8_t golden[] = {
      'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',     //
      16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0x3E, 0, 0, 0x00, 0x7D, 0, 0,                 //
      2, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 0x01, 0x00, 0xFF, 0x7F};
  auto wav = GladiaEngine::create_wav_bytes(Samples{1, 32767});
  ASSERT_TRUE(wav) << wav.error().to_string();
  EXPECT_EQ(*wav, std::vector<std::uint8_t>(std::begin(golden), std::end(golden)));
}

TEST_F(GladiaAudioTest, AnEmptyDataChunkGivesA44ByteWav) {
  auto audio = GladiaEngine::read_wav(write({.channels = 2, .sample_rate_hz = 44100}, {}));
  ASSERT_TRUE(audio) << audio.error().to_string();
  EXPECT_TRUE(audio->samples.empty());
  const Samples resampled =
      GladiaEngine::resample_to_16khz(GladiaEngine::downmix_to_mono(audio->samples, 2), audio->sample_rate_hz);
  EXPECT_TRUE(resampled.empty());
  auto wav = GladiaEngine::create_wav_bytes(resampled);
  ASSERT_TRUE(wav);
  // Stops the test on a shorter buffer, since the copies below read up to byte 43.
  ASSERT_EQ(wav->size(), 44u);
  std::uint32_t riff_size = 0, data_size = 0;
  std::memcpy(&riff_size, wav->data() + 4, 4);
  std::memcpy(&data_size, wav->data() + 40, 4);
  EXPECT_EQ(riff_size, 36u);
  EXPECT_EQ(data_size, 0u);
}

}  // namespace
}  // namespace orlix::stt
