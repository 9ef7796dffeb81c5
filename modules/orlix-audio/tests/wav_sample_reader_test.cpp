/*
 * Writes small WAV files from a described layout and reads them back through WavSampleReader.
 * Integer files are read with read_int and float files with read_float, and the other call has to
 * fail. Reads advance through the file block by block, return the number of samples delivered and
 * return 0 at the proper end. Further cases cover a data chunk shorter than its header declares
 * and formats that open must refuse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio_test_support.h"
#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/testing/wav_file_builder.h"

namespace orlix::audio {
namespace {

using testing::WavFileLayout;

class WavSampleReaderTest : public ::testing::Test {
 protected:
  // The counter gives each file of a test its own name, so a later case does not overwrite an
  // earlier one.
  std::filesystem::path write(const WavFileLayout& layout, std::vector<std::uint8_t> data) {
    const auto path = dir_.path() / ("f" + std::to_string(next_++) + ".wav");
    testing::write_wav_file(path, layout, data);
    return path;
  }

  // Reads until a count of 0. An error is recorded as a test failure and the samples so far are
  // returned, so the caller's comparison still runs.
  std::vector<std::int32_t> read_all_int(WavSampleReader& reader, std::size_t block) {
    std::vector<std::int32_t> all, buffer(block);
    for (;;) {
      auto n = reader.read_int(buffer);
      if (!n) {
        ADD_FAILURE() << n.error().to_string();
        return all;
      }
      if (*n == 0) return all;
      // The last block can be partly filled; past the returned count the buffer still holds
      // samples of the round before.
      all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<long>(*n));
    }
  }

  testing::TempDir dir_;
  int next_ = 0;
};

TEST_F(WavSampleReaderTest, ReadsEveryIntegerEncodingAtItsOwnDepth) {
  // Values keep the depth of the file and are not scaled to a common range. 8-bit samples are
  // unsigned with 0x80 as zero, so 0x00 becomes -128. In a 4-byte container the 24 valid bits are
  // the upper ones: 00 01 00 00 is 0x00000100, and shifted right by 8 it gives 1.
  const struct {
    const char* name;
    WavFileLayout layout;
    std::vector<std::uint8_t> data;
    WavSampleFormat format;
    std::vector<std::int32_t> samples;
  } cases[] = {
      {"8-bit offset binary", {.bits_per_sample = 8}, {0x00, 0x80, 0xFF}, WavSampleFormat::UnsignedInt8,
       {-128, 0, 127}},
      {"16-bit", {.bits_per_sample = 16}, {0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF}, WavSampleFormat::Int16,
       {-32768, 32767, -1}},
      {"24-bit in 3 bytes", {.bits_per_sample = 24}, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00},
       WavSampleFormat::Int24, {-8388608, 8388607, 1}},
      {"24-bit in 4-byte containers",
       {.format_tag = 0xFFFE, .bits_per_sample = 32, .valid_bits = 24},
       {0x00, 0x00, 0x00, 0x80, 0x00, 0x01, 0x00, 0x00},
       WavSampleFormat::Int24In32,
       {-8388608, 1}},
      {"24 bits declared with a 4-byte block", {.bits_per_sample = 24, .block_align = 4},
       {0x00, 0xFF, 0xFF, 0x7F}, WavSampleFormat::Int24In32, {8388607}},
      {"32-bit", {.bits_per_sample = 32}, {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F},
       WavSampleFormat::Int32, {INT32_MIN, INT32_MAX}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = WavSampleReader::open(write(c.layout, c.data));
    ASSERT_TRUE(reader) << reader.error().to_string();
    EXPECT_EQ(reader->format(), c.format);
    EXPECT_EQ(reader->total_samples(), c.samples.size());
    // A block of 2 makes the three-sample cases cross a block border: the reads return 2, 1 and
    // then 0.
    EXPECT_EQ(read_all_int(*reader, 2), c.samples);
    EXPECT_EQ(reader->samples_read(), c.samples.size());
    std::vector<float> floats(4);
    EXPECT_FALSE(reader->read_float(floats));
  }
}

TEST_F(WavSampleReaderTest, ReadsFloatFilesOnlyAsFloats) {
  const std::vector<float> values = {0.5f, -1.0f, 0.25f};
  // Float is declared either directly by tag 3 or by the extensible tag with 3 as its sub-format;
  // both must lead to the same reader format.
  for (const WavFileLayout& layout : {WavFileLayout{.format_tag = 3, .bits_per_sample = 32},
                              WavFileLayout{.format_tag = 0xFFFE, .sub_format = 3, .bits_per_sample = 32}}) {
    auto reader = WavSampleReader::open(write(layout, testing::float_bytes(values)));
    ASSERT_TRUE(reader) << reader.error().to_string();
    EXPECT_EQ(reader->format(), WavSampleFormat::Float32);
    // The buffer is larger than the file's content, so the count of 3 has to come from the data
    // and not from the buffer size.
    std::vector<float> out(8);
    auto n = reader->read_float(out);
    ASSERT_TRUE(n);
    ASSERT_EQ(*n, 3u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 3), values);
    std::vector<std::int32_t> ints(2);
    EXPECT_FALSE(reader->read_int(ints));
  }
}

TEST_F(WavSampleReaderTest, StereoStaysInterleavedAcrossSmallBlocks) {
  std::vector<std::int16_t> samples;
  // The values run from -15000 to 16000, so the cast loses nothing, and neighbours differ, so a
  // swapped or dropped channel would show.
  for (int i = 0; i < 1001; ++i) samples.push_back(static_cast<std::int16_t>(i * 31 - 15000));
  auto reader = WavSampleReader::open(write({.channels = 2, .sample_rate_hz = 44100}, testing::pcm16_bytes(samples)));
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->info().channels, 2);
  EXPECT_EQ(reader->info().sample_rate_hz, 44100u);
  EXPECT_EQ(reader->total_samples(), 1001u);
  // An odd block of 7 splits stereo frames between reads. 1001 is 7 * 143, so the end falls
  // exactly on a block border and takes one more read, which returns 0.
  EXPECT_EQ(read_all_int(*reader, 7), std::vector<std::int32_t>(samples.begin(), samples.end()));
}

TEST_F(WavSampleReaderTest, AShortDataChunkIsReportedWhereItEnds) {
  // The header promises 10 samples; the file holds 4 and half of a fifth.
  const auto path = write({.declared_data_bytes = 20}, {1, 0, 2, 0, 3, 0, 4, 0, 5});
  // read_wav_info refuses this file, while the reader opens it and takes its total from the
  // declared 20 bytes.
  EXPECT_FALSE(read_wav_info(path));
  auto reader = WavSampleReader::open(path);
  ASSERT_TRUE(reader) << reader.error().to_string();
  EXPECT_EQ(reader->total_samples(), 10u);
  std::vector<std::int32_t> out(3);
  ASSERT_EQ(*reader->read_int(out), 3u);
  // The whole samples before the break are still delivered, here the fourth one. The error comes
  // with the next read, and the half sample is not counted.
  ASSERT_EQ(*reader->read_int(out), 1u);
  auto end = reader->read_int(out);
  ASSERT_FALSE(end);
  EXPECT_NE(end.error().to_string().find("data chunk ends after sample 4 of 10"), std::string::npos)
      << end.error().to_string();
}

TEST_F(WavSampleReaderTest, RefusesWhatItCannotRead) {
  const struct {
    const char* name;
    WavFileLayout layout;
    const char* text;
  } cases[] = {
      {"12-bit", {.bits_per_sample = 12}, "unsupported sample format"},
      {"64-bit float", {.format_tag = 3, .bits_per_sample = 64}, "unsupported sample format"},
      {"a-law", {.format_tag = 6, .bits_per_sample = 8}, "unsupported sample format"},
      {"no channels", {.channels = 0}, "unsupported sample format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The eight zero bytes give each layout some data, so the refusal comes from the format and
    // not from an empty file.
    auto reader = WavSampleReader::open(write(c.layout, {0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_FALSE(reader);
    EXPECT_NE(reader.error().to_string().find(c.text), std::string::npos) << reader.error().to_string();
  }
  // A file that does not exist is reported through the result as well.
  EXPECT_FALSE(WavSampleReader::open(dir_.path() / "missing.wav"));
}

}  // namespace
}  // namespace orlix::audio
