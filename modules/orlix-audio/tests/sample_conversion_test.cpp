/*
 * Feeds raw device blocks through the conversion to 16-bit samples, with and without downmix, and
 * checks the saturation helper, the RMS level and the per-format lookups beside it. Each test
 * walks a table of inputs with exact expected outputs, so a change in scaling, rounding or
 * clamping shows up as a changed number. A Block owns the bytes of a case, and its view is what
 * the conversion reads.
 */
#include "orlix/audio/engine/sample_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace orlix::audio {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Device samples of one format, kept as raw bytes the way the device layer hands them over.
struct Block {
  SampleFormat format;
  std::vector<unsigned char> bytes;
  // Counts samples, not bytes or frames: five I16 values of a stereo stream give 5.
  std::size_t count;

  template <class T>
  static Block of(SampleFormat format, std::vector<T> samples) {
    Block b{format, std::vector<unsigned char>(samples.size() * sizeof(T)), samples.size()};
    // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
    if (!samples.empty()) std::memcpy(b.bytes.data(), samples.data(), b.bytes.size());
    return b;
  }
  // Hands over a pointer into bytes, so the Block has to outlive the use of the view.
  SampleBlock view() const { return {format, bytes.data(), count}; }
};

TEST(SampleConversionTest, ConvertsEachFormatWithoutDownmix) {
  struct Case {
    std::string name;
    Block block;
    std::vector<std::int16_t> expected;
  };
  // Floats scale by 32767 and lose the fraction: 0.5 gives 16383.5, so 16383, and -0.25 gives
  // -8191.75, so -8191. The lowest scaled result is -32767, while I16 input keeps its -32768. For
  // U16 both middle codes, 32767 and 32768, land on 0.
  const Case cases[] = {
      {"f32_clamped_and_nan", Block::of<float>(SampleFormat::F32, {1.5f, -1.5f, kNaN, 0.5f, -0.25f}),
       {32767, -32767, 0, 16383, -8191}},
      {"i16_unchanged", Block::of<std::int16_t>(SampleFormat::I16, {-32768, -3, 0, 32767}), {-32768, -3, 0, 32767}},
      {"i32_scaled", Block::of<std::int32_t>(SampleFormat::I32, {std::numeric_limits<std::int32_t>::min(), 0, 1 << 30, 2147483647}),
       {-32767, 0, 16383, 32767}},
      {"f64_clamped_and_nan", Block::of<double>(SampleFormat::F64, {2.0, -2.0, std::nan(""), 0.5}), {32767, -32767, 0, 16383}},
      {"u16_centred", Block::of<std::uint16_t>(SampleFormat::U16, {0, 32768, 65535, 32767}), {-32767, 0, 32767, 0}},
      {"unsupported_format_gives_nothing", Block::of<std::int64_t>(SampleFormat::I64, {1, 2}), {}},
      {"empty_block", Block::of<float>(SampleFormat::F32, {}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_i16_samples(c.block.view(), 1, false), c.expected);
    // Without downmix the channel count changes nothing.
    EXPECT_EQ(to_i16_samples(c.block.view(), 2, false), c.expected);
  }
}

TEST(SampleConversionTest, DownmixesWholeFramesOfEachFormat) {
  struct Case {
    std::string name;
    Block block;
    std::uint16_t channels;
    std::vector<std::int16_t> expected;
  };
  // The mean comes before the clamp: -4.0 and 0.0 average to -2.0, which clamps to -32767, whereas
  // clamping first would give -16383. In the first row -3 + 2 averages to -0.5 and becomes 0. With
  // three channels 3 + 3 + 4 gives 3 and the lone 1 is dropped.
  const Case cases[] = {
      {"i16_truncates_toward_zero", Block::of<std::int16_t>(SampleFormat::I16, {-3, 2, 3, 2, -32768, -32768}), 2,
       {0, 2, -32768}},
      {"partial_trailing_frame_is_ignored", Block::of<std::int16_t>(SampleFormat::I16, {10, 20, 30, 40, 50}), 2,
       {15, 35}},
      {"three_channels", Block::of<std::int16_t>(SampleFormat::I16, {3, 3, 4, 1}), 3, {3}},
      {"f32_mean_then_clamp", Block::of<float>(SampleFormat::F32, {1.5f, 1.5f, 0.5f, -0.5f, kNaN, 0.0f}), 2,
       {32767, 0, 0}},
      {"i32_mean_in_64_bits", Block::of<std::int32_t>(SampleFormat::I32, {2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1}), 2,
       {32767, -32767}},
      {"f64_mean", Block::of<double>(SampleFormat::F64, {1.0, 0.0, -4.0, 0.0}), 2, {16383, -32767}},
      {"u16_mean_then_centre", Block::of<std::uint16_t>(SampleFormat::U16, {65535, 65535, 0, 65535, 0, 0}), 2,
       {32767, 0, -32767}},
      {"single_channel_is_not_downmixed", Block::of<std::int16_t>(SampleFormat::I16, {-3, 2}), 1, {-3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_i16_samples(c.block.view(), c.channels, true), c.expected);
  }
}

TEST(SampleConversionTest, SaturatesByTruncationTowardZero) {
  struct Case {
    double value;
    std::int16_t expected;
  };
  // The argument is already in sample units, so -40000 stops at -32768, not at the -32767 of
  // scaled input.
  const Case cases[] = {{0.9, 0},          {-0.9, 0},         {32766.99, 32766}, {-32767.5, -32767},
                        {40000.0, 32767},  {-40000.0, -32768}, {std::nan(""), 0},
                        {std::numeric_limits<double>::infinity(), 32767}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(saturate_to_i16(c.value), c.expected);
    EXPECT_EQ(saturate_to_i16(static_cast<float>(c.value)), c.expected);
  }
}

TEST(SampleConversionTest, LevelIsRmsOfFullScale) {
  EXPECT_EQ(block_level({}), 0.0f);
  EXPECT_EQ(block_level(std::vector<std::int16_t>{0, 0}), 0.0f);
  EXPECT_FLOAT_EQ(block_level(std::vector<std::int16_t>{32767, -32767}), 1.0f);
  // The mean square is 2 x 16384² / 4, hence the division by 2; the level is about 0.354.
  EXPECT_FLOAT_EQ(block_level(std::vector<std::int16_t>{16384, 0, -16384, 0}), std::sqrt(16384.0f * 16384.0f / 2.0f) / 32767.0f);
}

TEST(SampleConversionTest, NamesAndSizesEveryFormat) {
  struct Case {
    SampleFormat format;
    std::string_view name;
    std::size_t bytes;
    // Having a name and a size does not make a format capturable: I64 has both and is still
    // refused.
    bool captured;
  };
  const Case cases[] = {
      {SampleFormat::F32, "F32", 4, true}, {SampleFormat::I16, "I16", 2, true}, {SampleFormat::I32, "I32", 4, true},
      {SampleFormat::F64, "F64", 8, true}, {SampleFormat::U16, "U16", 2, true}, {SampleFormat::I8, "I8", 1, false},
      {SampleFormat::U8, "U8", 1, false},  {SampleFormat::I64, "I64", 8, false}, {SampleFormat::U32, "U32", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(debug_name(c.format), c.name);
    EXPECT_EQ(bytes_per_sample(c.format), c.bytes);
    EXPECT_EQ(is_capture_format(c.format), c.captured);
  }
}

}  // namespace
}  // namespace orlix::audio
