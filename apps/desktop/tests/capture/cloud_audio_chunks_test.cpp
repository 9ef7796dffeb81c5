// Cloud audio chunks: when a recording fits one upload, how a long 16-bit WAV is split into private temporary
// files, and that no temporary file outlives its chunk or a failed split.
#include "capture/cloud_audio_chunks.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "orlix/audio/engine/wav_reader.h"
#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/core/testing/log_capture.h"
#include "test_support.h"

namespace orlix::capture {
namespace {

namespace fs = std::filesystem;
using audio::testing::WavFileLayout;

// Runs prepare_cloud_audio_chunks on real files and checks the chunks, files and errors it gives
// back. The fixture keeps source recordings in one folder and points TMPDIR at a second, so what
// the second folder holds after a call is what the split left there. The duration is passed in
// apart from the file, which lets a tiny WAV stand for two hours. The split tests use 7 Hz stereo,
// so a recording near two hours takes about 200 kB. Chunks own their temporary files, so the
// folder is checked after they go out of scope.
constexpr std::uint64_t kTwoHours = 7'200'000;

// The cast wraps past 16 bits: sample 0 is -20000, sample 7538 is 32766 and sample 7539 becomes
// -32763. As 7 is odd, a value comes back only after 65,536 samples, so a lost, doubled or moved
// frame shows when ramps are compared.
std::vector<std::int16_t> ramp(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(i * 7 - 20000);
  return samples;
}

std::vector<std::int16_t> read_samples(const fs::path& path) {
  auto reader = audio::WavSampleReader::open(path);
  EXPECT_TRUE(reader);
  std::vector<std::int16_t> samples;
  std::vector<std::int32_t> block(4096);
  while (true) {
    auto n = reader->read_int(block);
    // A failed read ends the loop just as the end of the data does, so it shows up as missing
    // samples in the caller's comparison.
    if (!n || *n == 0) break;
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*n));
  }
  return samples;
}

class CloudAudioChunksTest : public ::testing::Test {
 protected:
  CloudAudioChunksTest() : tmpdir_("TMPDIR", tmp_.path().string()) {}

  fs::path wav(const std::string& name, const WavFileLayout& layout, const std::vector<std::int16_t>& samples) {
    const auto path = dir_.path() / name;
    audio::testing::write_wav_file(path, layout, audio::testing::pcm16_bytes(samples));
    return path;
  }
  std::vector<fs::path> temporary_files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(tmp_.path())) files.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes the list repeatable.
    std::sort(files.begin(), files.end());
    return files;
  }

  orlix::testing::TempDir dir_;
  orlix::testing::TempDir tmp_;
  // Declared after tmp_, whose path it needs, and therefore destroyed before that folder is.
  orlix::testing::ScopedEnv tmpdir_;
};

TEST_F(CloudAudioChunksTest, WhatFitsOneUploadIsSentAsItIs) {
  const auto small = wav("capture.WAV", {}, ramp(480));
  const auto ogg = dir_.path() / "long.ogg";
  std::ofstream(ogg) << "OggS not really";
  struct Case {
    const char* name;
    fs::path path;
    std::uint64_t duration_ms;
  };
  // Exactly two hours still goes out whole; the split tests add 1 ms to cross the limit. The Ogg
  // case is past the limit too, but comes back as the original file with a warning.
  const Case cases[] = {{"two_hours_of_wav", small, kTwoHours},
                        {"zero_ms", small, 0},
                        {"three_hours_of_ogg_warned", ogg, 3 * 3'600'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::testing::LogCapture logs;
    auto chunks = capture::prepare_cloud_audio_chunks(c.path, c.duration_ms);
    ASSERT_TRUE(chunks) << chunks.error();
    ASSERT_EQ(chunks->size(), 1u);
    EXPECT_EQ(chunks->front().path, c.path);
    EXPECT_EQ(chunks->front().duration_ms, c.duration_ms);
    EXPECT_FALSE(chunks->front().temporary);
    const bool warned = !logs.lines().empty() &&
                        logs.lines().front().message.starts_with(
                            "Long cloud transcription audio is not WAV; sending original file without chunking");
    EXPECT_EQ(warned, c.path == ogg);
  }
  EXPECT_TRUE(fs::exists(small));
  EXPECT_TRUE(fs::exists(ogg));
}

TEST_F(CloudAudioChunksTest, OnlySixteenBitWavIsSplit) {
  const auto deep = dir_.path() / "deep.wav";
  audio::testing::write_wav_file(deep, {.bits_per_sample = 24}, std::vector<std::uint8_t>(300, 0));
  EXPECT_EQ(capture::prepare_cloud_audio_chunks(deep, kTwoHours + 1).error(),
            "Unsupported WAV format for cloud chunking (expected 16-bit PCM): " + deep.string());
  const auto floating = dir_.path() / "float.wav";
  audio::testing::write_wav_file(floating, {.format_tag = 3, .bits_per_sample = 32},
                                 audio::testing::float_bytes(std::vector<float>(100, 0.5f)));
  EXPECT_EQ(capture::prepare_cloud_audio_chunks(floating, 3 * kTwoHours).error(),
            "Unsupported WAV format for cloud chunking (expected 16-bit PCM): " + floating.string());
  // At 1 ms no split would be needed, yet a missing file is still an error rather than a chunk
  // that names nothing.
  const auto missing = dir_.path() / "missing.wav";
  EXPECT_TRUE(capture::prepare_cloud_audio_chunks(missing, 1).error().starts_with(
      "Failed to read audio metadata for " + missing.string() + ": "));
  EXPECT_TRUE(temporary_files().empty());
}

// At 7 Hz, 2 h + 1 ms is 50,400 frames: two chunks of 25,200. The file holds 50,000 stereo frames, so the
// second chunk is shorter and its duration rounds down.
TEST_F(CloudAudioChunksTest, ALongWavIsSplitIntoPrivateFramedChunks) {
  const auto source_samples = ramp(2 * 50'000);
  const auto source = wav("long.wav", {.channels = 2, .sample_rate_hz = 7}, source_samples);
  {
    // The inner block ends the chunks' lives before the folder is checked; outside it their files
    // would still be there.
    auto chunks = capture::prepare_cloud_audio_chunks(source, kTwoHours + 1);
    ASSERT_TRUE(chunks) << chunks.error();
    ASSERT_EQ(chunks->size(), 2u);
    EXPECT_EQ((*chunks)[0].duration_ms, 3'600'000u);
    EXPECT_EQ((*chunks)[1].duration_ms, 3'542'857u);  // 24,800 frames at 7 Hz

    // Group 1 is a version 4 UUID, with its fixed 4 and its variant digit from 8 to b. Both chunks
    // must share it, while group 2 counts from 1.
    const std::regex name(R"(orlix_cloud_chunk_([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})_(\d)\.wav)");
    std::vector<std::int16_t> joined;
    std::string split_id;
    for (std::size_t i = 0; i < chunks->size(); ++i) {
      SCOPED_TRACE(i);
      const auto& chunk = (*chunks)[i];
      EXPECT_TRUE(chunk.temporary);
      EXPECT_EQ(chunk.path.parent_path(), tmp_.path());
      std::smatch m;
      const std::string file = chunk.path.filename().string();
      ASSERT_TRUE(std::regex_match(file, m, name)) << file;
      EXPECT_EQ(m[2].str(), std::to_string(i + 1));
      if (i == 0) split_id = m[1].str();
      EXPECT_EQ(m[1].str(), split_id);
      struct stat st{};
      ASSERT_EQ(::stat(chunk.path.c_str(), &st), 0);
      // The mask drops the file type bits; what remains must be read and write for the owner
      // alone, since the file holds someone's speech.
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      const auto info = audio::read_wav_info(chunk.path);
      ASSERT_TRUE(info);
      EXPECT_EQ(info->channels, 2);
      EXPECT_EQ(info->sample_rate_hz, 7u);
      EXPECT_EQ(info->frames, i == 0 ? 25'200u : 24'800u);
      const auto samples = read_samples(chunk.path);
      joined.insert(joined.end(), samples.begin(), samples.end());
    }
    EXPECT_EQ(joined, source_samples);
  }
  EXPECT_TRUE(temporary_files().empty());
  EXPECT_TRUE(fs::exists(source));
}

TEST_F(CloudAudioChunksTest, AShortDataChunkEndsAtItsLastWholeFrame) {
  // The header declares 400,000 bytes, or 100,000 frames of 4 bytes, but 30,000 whole frames are
  // there. The chunks therefore hold 25,200 and 4,800 frames, and the odd last sample is dropped.
  auto samples = ramp(2 * 30'000 + 1);  // a half frame at the end
  const auto source = wav("short.wav", {.channels = 2, .sample_rate_hz = 7, .declared_data_bytes = 400'000}, samples);
  auto chunks = capture::prepare_cloud_audio_chunks(source, kTwoHours + 1);
  ASSERT_TRUE(chunks) << chunks.error();
  ASSERT_EQ(chunks->size(), 2u);
  auto joined = read_samples((*chunks)[0].path);
  const auto rest = read_samples((*chunks)[1].path);
  joined.insert(joined.end(), rest.begin(), rest.end());
  samples.pop_back();
  EXPECT_EQ(joined, samples);

  const auto empty = wav("empty.wav", {.channels = 2, .sample_rate_hz = 7, .declared_data_bytes = 400'000}, {});
  EXPECT_EQ(capture::prepare_cloud_audio_chunks(empty, kTwoHours + 1).error(),
            "No cloud transcription chunks produced for " + empty.string());
}

// The operating system refuses to let a file grow past 64 KiB while the split writes its first chunk.
TEST_F(CloudAudioChunksTest, AWriteFailureLeavesNoTemporaryFile) {
  // Written before the limit is lowered, as this file is itself larger than 64 KiB. The first
  // chunk needs 25,200 * 4 = 100,800 bytes, so its writing must hit the limit.
  const auto source = wav("long.wav", {.channels = 2, .sample_rate_hz = 7}, ramp(2 * 50'000));
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error the split
  // can report.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit capped = before;
  // Lowering the soft limit alone leaves the hard one in place, so the old value can be set again
  // without privileges.
  capped.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
  auto chunks = capture::prepare_cloud_audio_chunks(source, kTwoHours + 1);
  ::setrlimit(RLIMIT_FSIZE, &before);
  // Limit and handler are put back before the assertions, because a failed ASSERT returns at once
  // and would leave later tests under the limit.
  std::signal(SIGXFSZ, previous_handler);
  ASSERT_FALSE(chunks);
  EXPECT_TRUE(chunks.error().starts_with("Failed to write chunk sample: ")) << chunks.error();
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(CloudAudioChunksTest, DroppingAGoneFileLogsNothing) {
  log::testing::LogCapture logs;
  { capture::CloudAudioChunk gone(tmp_.path() / "gone.wav", 1, true); }
  const auto merged = tmp_.path() / "merged.wav";
  std::ofstream(merged) << "x";
  { capture::TemporaryAudioPath guard(merged); }
  EXPECT_FALSE(fs::exists(merged));
  EXPECT_TRUE(logs.lines().empty());
}

}  // namespace
}  // namespace orlix::capture
