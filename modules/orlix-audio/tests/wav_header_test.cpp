/*
 * Checks the bytes of encode_wav_header against a table of formats, and the largest data size that
 * max_wav_data_bytes allows. Up to two channels the header is the plain 44-byte form; from three
 * channels on the cases expect the 68-byte extensible form. The size helpers must agree with the
 * encoder, because the data size field is located through wav_data_size_offset.
 */
#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "orlix/audio/engine/wav_header.h"

namespace orlix::audio {
namespace {

using testing::u32_at;

// riff_size counts everything after the first 8 bytes, so it is header_bytes + data_bytes - 8: 44
// + 1000 - 8 = 1036 for the stereo case and 68 + 120 - 8 = 180 for six channels.
struct HeaderCase {
  const char* name;
  WavFormat format;
  std::uint32_t data_bytes;
  std::size_t header_bytes;
  std::uint32_t riff_size;
  std::uint32_t channel_mask;  // extensible form only
};

const HeaderCase kHeaderCases[] = {
    {"mono_16k_empty", {1, 16000}, 0, 44, 36, 0},
    {"mono_16k_one_second", {1, 16000}, 32000, 44, 32036, 0},
    {"stereo_48k", {2, 48000}, 1000, 44, 1036, 0},
    {"three_channels_extensible", {3, 48000}, 0, 68, 60, 0b111},
    {"six_channels", {6, 44100}, 120, 68, 180, 0b111111},
    {"twenty_channels_mask_stops_at_18", {20, 8000}, 0, 68, 60, (1u << 18) - 1},
};

TEST(WavHeaderTest, LaysOutBothFormsByteForByte) {
  for (const auto& c : kHeaderCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> h = encode_wav_header(c.format, c.data_bytes);
    ASSERT_EQ(h.size(), c.header_bytes);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    EXPECT_EQ(u32_at(h, 4), c.riff_size);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    const bool extensible = c.header_bytes == 68;
    EXPECT_EQ(u32_at(h, 16), extensible ? 40u : 16u);
    EXPECT_EQ(get_u16_le(h.data() + 20), extensible ? 0xFFFE : 1);
    EXPECT_EQ(get_u16_le(h.data() + 22), c.format.channels);
    EXPECT_EQ(u32_at(h, 24), c.format.sample_rate_hz);
    EXPECT_EQ(u32_at(h, 28), c.format.sample_rate_hz * c.format.channels * 2);
    EXPECT_EQ(get_u16_le(h.data() + 32), c.format.channels * 2);
    EXPECT_EQ(get_u16_le(h.data() + 34), 16);
    if (extensible) {
      // The 22 extension bytes, their 2-byte length and the 16 basic bytes add up to the fmt size
      // of 40.
      EXPECT_EQ(get_u16_le(h.data() + 36), 22);
      EXPECT_EQ(get_u16_le(h.data() + 38), 16);
      EXPECT_EQ(u32_at(h, 40), c.channel_mask);
      const std::vector<std::uint8_t> pcm_guid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                  0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
      EXPECT_EQ(std::vector<std::uint8_t>(h.begin() + 44, h.begin() + 60), pcm_guid);
    }
    EXPECT_EQ(std::string(h.end() - 8, h.end() - 4), "data");
    // The size field is the last four bytes of the header, so the offset is 40 in the plain form
    // and 64 in the extensible one.
    EXPECT_EQ(u32_at(h, wav_data_size_offset(c.format.channels)), c.data_bytes);
  }
}

TEST(WavHeaderTest, LargestDataKeepsWholeFramesAndAFittingRiffSize) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t max_data;
  };
  // For mono, 4294967295 - 36 leaves 4294967259, rounded down to a whole 2-byte frame. Three
  // channels lose 60 bytes to the longer header and round down to a multiple of 6.
  const Case cases[] = {{1, 4'294'967'258u}, {2, 4'294'967'256u}, {3, 4'294'967'232u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    EXPECT_EQ(max_wav_data_bytes(c.channels), c.max_data);
    EXPECT_EQ(c.max_data % (c.channels * 2u), 0u);
    // The sum is taken in 64 bits so that a value past the 32-bit limit shows up instead of
    // wrapping.
    const std::uint64_t riff = std::uint64_t{c.max_data} + wav_header_bytes(c.channels) - 8;
    EXPECT_LE(riff, 0xFFFFFFFFu);
    EXPECT_GT(riff + c.channels * 2u, 0xFFFFFFFFu) << "one more frame would overflow the RIFF size";
  }
}

}  // namespace
}  // namespace orlix::audio
