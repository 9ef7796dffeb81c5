/*
 * Runs repair_interrupted_wav on small files written to disk and checks either the repaired header
 * and length or the exact refusal message. The files imitate a recording that stopped before its
 * header was brought up to date, so the declared data size is behind the payload. A repair takes
 * the sizes from the file length, and a refusal must leave the file unchanged.
 */
#include <gtest/gtest.h>

#include "audio_test_support.h"
#include "orlix/audio/recovery/inflight_promotion.h"

namespace orlix::audio {
namespace {

using testing::TempDir;
using testing::u32_at;
using testing::wav_bytes;

namespace fs = std::filesystem;

// Works on a copy of the bytes, so a case can damage one header field, such as the format tag at
// 20 or the bit depth at 34, and keep the rest valid.
std::vector<std::uint8_t> with_u16(std::vector<std::uint8_t> bytes, std::size_t offset, std::uint16_t v) {
  put_u16_le(bytes.data() + offset, v);
  return bytes;
}

// A header with a "LIST" chunk of odd size (padded) between "fmt " and "data".
std::vector<std::uint8_t> with_list_chunk(std::size_t payload) {
  // The first 36 bytes are the RIFF header and the fmt chunk. The LIST chunk adds 8 header bytes,
  // 3 payload bytes and 1 pad byte, which moves the data size field from 40 to 52; a walk that
  // ignored the padding would miss the data chunk by one byte.
  std::vector<std::uint8_t> full = wav_bytes(16000, 0, payload);
  std::vector<std::uint8_t> out(full.begin(), full.begin() + 36);
  const std::uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  out.insert(out.end(), std::begin(list), std::end(list));
  out.insert(out.end(), full.begin() + 36, full.end());
  return out;
}

struct RepairCase {
  const char* name;
  std::vector<std::uint8_t> file;
  std::string error;            // empty: repaired
  std::uint64_t duration_ms = 0;
  std::uint64_t length = 0;
  std::uint32_t riff = 0;
  std::uint32_t data = 0;
  std::size_t data_size_offset = 40;
};

TEST(WavRepairTest, RepairsFromTheFileLengthOrRefuses) {
  // Durations are cut to whole milliseconds: 1000 bytes are 500 samples, 31.25 ms at 16 kHz,
  // stored as 31. The 43 zero bytes also lack the RIFF tag, yet the size message is expected, so
  // the length has to be tested first.
  const RepairCase cases[] = {
      {"stale_zero_header_with_1000_payload_bytes", wav_bytes(16000, 0, 1000), "", 31, 1044, 1036, 1000},
      {"stale_checkpoint_behind_the_tail", wav_bytes(16000, 400, 1000), "", 31, 1044, 1036, 1000},
      {"odd_tail_byte_is_cut", wav_bytes(16000, 0, 1001), "", 31, 1044, 1036, 1000},
      {"one_second_at_8k", wav_bytes(8000, 0, 16000), "", 1000, 16044, 16036, 16000},
      {"chunk_before_data_is_walked", with_list_chunk(1000), "", 31, 1056, 1048, 1000, 52},
      {"header_only_44_bytes", wav_bytes(16000, 0, 0), "Interrupted WAV contains no complete PCM frame"},
      {"one_payload_byte_45_bytes", wav_bytes(16000, 0, 1), "Interrupted WAV contains no complete PCM frame"},
      {"two_channels", wav_bytes(16000, 0, 1000, 2), "Interrupted WAV format is unsupported"},
      {"not_pcm", with_u16(wav_bytes(16000, 0, 1000), 20, 3), "Interrupted WAV is not PCM"},
      {"eight_bit", with_u16(wav_bytes(16000, 0, 1000), 34, 8), "Interrupted WAV format is unsupported"},
      {"rate_below_8k", wav_bytes(7999, 0, 1000), "Interrupted WAV format is unsupported"},
      {"rate_above_192k", wav_bytes(192001, 0, 1000), "Interrupted WAV format is unsupported"},
      {"not_riff", [] { auto b = wav_bytes(16000, 0, 100); b[0] = 'X'; return b; }(),
       "Interrupted audio is not a RIFF/WAVE file"},
      {"no_data_chunk", [] { auto b = wav_bytes(16000, 0, 100); b[36] = 'x'; return b; }(),
       "Interrupted WAV has no data chunk"},
      {"no_fmt_chunk", [] { auto b = wav_bytes(16000, 0, 100); b[12] = 'x'; return b; }(),
       "Interrupted WAV has no fmt chunk"},
      {"fmt_chunk_past_the_end", [] { auto b = wav_bytes(16000, 0, 0); put_u32_le(b.data() + 16, 100); return b; }(),
       "Interrupted WAV fmt chunk is truncated"},
      {"shorter_than_a_header", std::vector<std::uint8_t>(43, 0),
       "Interrupted WAV size is outside the supported RIFF range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const fs::path wav = tmp / "recording_x.wav";
    testing::write_bytes(wav, c.file);
    auto repaired = repair_interrupted_wav(wav);
    if (!c.error.empty()) {
      ASSERT_FALSE(repaired.has_value());
      EXPECT_EQ(repaired.error().message(), c.error);
      EXPECT_EQ(testing::read_bytes(wav), c.file) << "a refused file is left as it was";
      // A refused result holds no value, so the checks below must not dereference it.
      continue;
    }
    ASSERT_TRUE(repaired.has_value()) << repaired.error().to_string();
    EXPECT_EQ(repaired->duration_ms, c.duration_ms);
    EXPECT_EQ(repaired->file_length, c.length);
    const auto bytes = testing::read_bytes(wav);
    EXPECT_EQ(bytes.size(), c.length);
    EXPECT_EQ(u32_at(bytes, 4), c.riff);
    EXPECT_EQ(u32_at(bytes, c.data_size_offset), c.data);
    // The comparison runs to the end of the repaired file, so in the odd-tail case the byte that
    // was cut from the original is not compared.
    EXPECT_TRUE(std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(c.data_size_offset) + 4, bytes.end(),
                           c.file.begin() + static_cast<std::ptrdiff_t>(c.data_size_offset) + 4))
        << "samples are not touched";
  }
}

}  // namespace
}  // namespace orlix::audio
