// The private WAV writer: an exclusive owner-only file whose samples read back through the WAV reader.
#include "orlix/audio/engine/private_wav_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "orlix/audio/engine/wav_reader.h"
#include "orlix/core/testing/temp_dir.h"

namespace orlix::audio {
namespace {

TEST(PrivateWavWriter, WritesAnOwnerOnlyFileThatReadsBack) {
  orlix::testing::TempDir dir;
  const auto path = dir.path() / "out.wav";
  std::vector<std::int16_t> samples(3 * 4096 + 6);  // more than one buffer, whole stereo frames
  // The cast wraps, so the samples cover both signs: index 0 gives -30000, and index 4829 gives
  // 32777, stored as -32759.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 13 - 30000);
  {
    auto wav = PrivateWavWriter::create(path, {.channels = 2, .sample_rate_hz = 22050});
    ASSERT_TRUE(wav);
    ASSERT_TRUE(wav->write_samples(samples));
    EXPECT_EQ(wav->samples_written(), samples.size());
    ASSERT_TRUE(wav->finish());
  }
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto reader = WavSampleReader::open(path);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->info().channels, 2);
  EXPECT_EQ(reader->info().sample_rate_hz, 22050u);
  // Ten spare slots let a reader that returns too much show up as a wrong total, where an exact
  // buffer would hide it.
  std::vector<std::int32_t> read(samples.size() + 10);
  std::size_t total = 0;
  // A read error ends the loop just as the end of the data does; the total below then comes out
  // short and fails the test.
  while (auto n = reader->read_int(std::span(read).subspan(total))) {
    if (*n == 0) break;
    total += *n;
  }
  ASSERT_EQ(total, samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(read[i], samples[i]) << i;
}

// Creation must fail on an existing path and not truncate it, so the old content is read back as
// well.
TEST(PrivateWavWriter, NeverOpensAFileThatExists) {
  orlix::testing::TempDir dir;
  const auto path = dir.path() / "taken.wav";
  std::ofstream(path) << "someone else's";
  auto wav = PrivateWavWriter::create(path, {});
  ASSERT_FALSE(wav);
  EXPECT_NE(wav.error().to_string().find("File exists"), std::string::npos) << wav.error().to_string();
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "someone else's");
}

}  // namespace
}  // namespace orlix::audio
