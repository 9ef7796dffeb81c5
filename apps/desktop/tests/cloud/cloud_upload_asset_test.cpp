// The upload preparation: which files travel as Ogg Opus, what the encoder makes of real WAVs (decoded again
// with libopusfile), the fallbacks to the source file, and the life of the private temporary copy. The backend
// of these tests listens on 127.0.0.2, because "127.0.0.1" and "localhost" never transcode.
#include <gtest/gtest.h>
#include <opusfile.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "app/testing/log_capture.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_transcription.h"
#include "cloud/cloud_upload_asset.h"
#include "orlix/audio/testing/wav_file_builder.h"
#include "orlix/net/curl_http_client.h"
#include "support/fake_backend.h"
#include "support/recording_steady_clock.h"
#include "test_support.h"

namespace orlix::cloud {
namespace {

using audio::testing::WavFileLayout;
using orlix::testing::FakeBackend;
using orlix::testing::ScopedEnv;
using orlix::testing::TempDir;

TEST(ShouldTranscodeWavForCloud, DecisionTable) {
  constexpr std::uint64_t MiB = 1024 * 1024;
  const struct {
    const char* name;
    const char* base;
    const char* path;
    std::uint64_t size;
    std::optional<std::uint64_t> duration_ms;
    bool transcode;
  } cases[] = {
      {"5 MiB of 30 s", "https://api.example", "/r/a.wav", 5 * MiB, 30'000, false},
      {"5 MiB of 61 s", "https://api.example", "/r/a.wav", 5 * MiB, 61'000, true},
      {"60 s exactly", "https://api.example", "/r/a.wav", 1, 60'000, true},
      {"9 MiB, no duration", "https://api.example", "/r/a.wav", 9 * MiB, std::nullopt, true},
      {"8 MiB exactly", "https://api.example", "/r/a.wav", 8 * MiB, std::nullopt, true},
      {"just under 8 MiB", "https://api.example", "/r/a.wav", 8 * MiB - 1, std::nullopt, false},
      {"capital WAV", "https://api.example", "/r/a.WAV", 9 * MiB, std::nullopt, true},
      {"M4A", "https://api.example", "/r/a.m4a", 9 * MiB, 600'000, false},
      {"wave is not wav", "https://api.example", "/r/a.wave", 9 * MiB, std::nullopt, false},
      {"a leading dot only", "https://api.example", "/r/.wav", 9 * MiB, std::nullopt, false},
      {"no extension", "https://api.example", "/r/wav", 9 * MiB, std::nullopt, false},
      {"LocalHost in any case", "http://LocalHost:8080", "/r/a.wav", 9 * MiB, 600'000, false},
      {"127.0.0.1", "http://127.0.0.1:9", "/r/a.wav", 9 * MiB, 600'000, false},
      {"127.0.0.2 is not named local", "http://127.0.0.2:9", "/r/a.wav", 9 * MiB, 600'000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Size and duration are arguments, so the paths in the table need not exist on disk.
    EXPECT_EQ(should_transcode_wav_for_cloud(c.base, c.path, c.size, c.duration_ms), c.transcode);
  }
}

TEST(StagedOggOpusPath, NamesTheStemAndAFreshUuid) {
  const auto a = staged_ogg_opus_path("/rec/20250301_101500_123456.wav").filename().string();
  EXPECT_TRUE(a.starts_with("orlix-cloud-upload-20250301_101500_123456-")) << a;
  EXPECT_TRUE(a.ends_with(".ogg"));
  // A UUID in text form has 36 characters and ".ogg" has 4. The prefix with the stem has 42, so
  // the whole name has 82.
  EXPECT_EQ(a.size(), std::string("orlix-cloud-upload-20250301_101500_123456-").size() + 36 + 4);
  // The same recording asked for twice must give two names, or two uploads of it would meet on one
  // temporary file.
  EXPECT_NE(a, staged_ogg_opus_path("/rec/20250301_101500_123456.wav").filename().string());
  // A blank stem and the empty stem of "/" are both replaced by "audio". A stem with any visible
  // character keeps its spaces, as " x " shows.
  EXPECT_TRUE(staged_ogg_opus_path("/rec/ .wav").filename().string().starts_with("orlix-cloud-upload-audio-"));
  EXPECT_TRUE(staged_ogg_opus_path("/").filename().string().starts_with("orlix-cloud-upload-audio-"));
  EXPECT_TRUE(staged_ogg_opus_path("/rec/ x .wav").filename().string().starts_with("orlix-cloud-upload- x -"));
  EXPECT_EQ(staged_ogg_opus_path("/rec/a.wav").parent_path(), std::filesystem::temp_directory_path());
}

// Every test gets its own temporary folder (TMPDIR), so that what is left in it can be listed.
class UploadPreparationTest : public ::testing::Test {
 protected:
  // The initializer reads tmp_, which works because tmp_ is declared before tmpdir_ and members
  // are built in declaration order.
  UploadPreparationTest() : tmpdir_("TMPDIR", tmp_.path().string()) {}

  CloudClient client() const { return CloudClient(backend_.base_url(), std::chrono::seconds(30), http_, &clock_); }

  // Writes a 440 Hz sine as interleaved 16-bit samples. The second channel is inverted and half as
  // loud, so averaging the two leaves v / 4 and not silence. 2.5 s at 44'100 Hz gives 110'250
  // frames, or 220'500 samples in stereo. A name used again in the same test stands for the same
  // path.
  std::filesystem::path sine_wav(std::string name, std::uint16_t channels, std::uint32_t rate, double seconds) {
    std::vector<std::int16_t> samples;
    const auto frames = static_cast<std::size_t>(rate * seconds);
    for (std::size_t i = 0; i < frames; ++i) {
      const double v = 8000 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate);
      for (std::uint16_t c = 0; c < channels; ++c) samples.push_back(static_cast<std::int16_t>(c == 0 ? v : -v / 2));
    }
    const auto path = recordings_.path() / name;
    audio::testing::write_wav_file(path, {.channels = channels, .sample_rate_hz = rate},
                                   audio::testing::pcm16_bytes(samples));
    return path;
  }

  // Lists only the direct entries of the TMPDIR folder, as they are at the moment of the call. The
  // recordings lie in a folder of their own and do not show up here.
  std::vector<std::filesystem::path> temporary_files() const {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(tmp_.path())) out.push_back(e.path());
    return out;
  }

  TempDir tmp_;
  // Declared before tmpdir_, so this folder is made while TMPDIR still has its former value.
  // Inside tmp_ it would break every check that the temporary folder is empty.
  TempDir recordings_;
  ScopedEnv tmpdir_;
  FakeBackend backend_{"127.0.0.2"};
  // Mutable because client() is const and still hands out a non-const pointer to the clock.
  mutable orlix::testing::RecordingSteadyClock clock_;
  std::shared_ptr<net::HttpClient> http_ = std::make_shared<net::CurlHttpClient>();
};

TEST_F(UploadPreparationTest, EncodedWavsDecodeAsMono48kHzOfTheSameLength) {
  const struct {
    const char* name;
    std::uint16_t channels;
    std::uint32_t rate;
  } cases[] = {{"48 kHz mono", 1, 48000}, {"44.1 kHz stereo", 2, 44100}, {"16 kHz mono", 1, 16000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = sine_wav("a.wav", c.channels, c.rate, 2.5);
    // Declared outside the block, so that the path can still be checked once the asset is
    // destroyed.
    std::filesystem::path staged;
    {
      // The 61'000 ms are only claimed: the WAV lasts 2.5 s and is far below 8 MiB, so the
      // duration argument alone brings about the transcode. The client is a temporary that ends
      // with this statement, while the asset lives on.
      auto asset = client().prepare_transcribe_upload_asset(source, std::filesystem::file_size(source), 61'000);
      ASSERT_TRUE(asset) << asset.error().to_string();
      // Asserted, because without an owned copy path() would be the source and the checks below
      // would examine the wrong file.
      ASSERT_TRUE(asset->remove_on_drop());
      staged = asset->path();
      EXPECT_EQ(staged.parent_path(), tmp_.path());
      struct stat st {};
      ASSERT_EQ(::stat(staged.c_str(), &st), 0);
      // The mask drops the file type bits, leaving read and write for the owner and nothing for
      // group or others.
      EXPECT_EQ(st.st_mode & 0777, 0600u);

      int error = 0;
      OggOpusFile* decoded = op_open_file(staged.c_str(), &error);
      ASSERT_NE(decoded, nullptr) << error;
      // The stereo case must also report one channel, so its channels were mixed before encoding
      // and not by the decoder.
      EXPECT_EQ(op_channel_count(decoded, -1), 1);
      // libopusfile always decodes at 48 kHz; the length is counted in 48 kHz samples.
      const ogg_int64_t samples = op_pcm_total(decoded, -1);
      // 2.5 s are 120'000 samples at 48 kHz; the tolerance of 20 ms allows 960 samples either way.
      EXPECT_NEAR(static_cast<double>(samples) / 48000.0, 2.5, 0.020);
      op_free(decoded);
    }
    // The asset's destructor ran at the end of the block and took the copy with it.
    EXPECT_FALSE(std::filesystem::exists(staged));
  }
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(UploadPreparationTest, UnsupportedSourcesFallBackToTheSourceAndLeaveNothingBehind) {
  app::testing::LogCapture logs;
  const auto eight_bit = recordings_.path() / "eight.wav";
  // In unsigned 8-bit PCM 128 is the middle level, so this is silence.
  audio::testing::write_wav_file(eight_bit, {.bits_per_sample = 8}, std::vector<std::uint8_t>(48000, 128));
  const auto floats = recordings_.path() / "float.wav";
  // Format tag 3 marks IEEE float samples in a WAV header.
  audio::testing::write_wav_file(floats, {.format_tag = 3, .bits_per_sample = 32},
                                 audio::testing::float_bytes(std::vector<float>(1000, 0.1f)));
  for (const auto& source : {eight_bit, floats}) {
    SCOPED_TRACE(source.filename().string());
    // The size of 1000 is only claimed too; it keeps the source small enough to be sent as it is
    // when the encoder refuses it.
    auto asset = client().prepare_transcribe_upload_asset(source, 1000, 61'000);
    ASSERT_TRUE(asset) << asset.error().to_string();
    EXPECT_EQ(asset->path(), source);
    EXPECT_FALSE(asset->remove_on_drop());
    // Checked while the asset is still alive: the fallback itself must have cleared the staged
    // file, since this asset removes nothing.
    EXPECT_TRUE(temporary_files().empty());
  }
  EXPECT_EQ(logs.count_containing("Opus upload transcode failed; falling back to original audio"), 2u);
  EXPECT_EQ(logs.count_containing("Unsupported WAV format for Ogg/Opus upload: " + eight_bit.string()), 1u);
}

// The format is refused as in the fallback test, but here the source is too big to be sent
// instead, so the encoder's error comes back to the caller.
TEST_F(UploadPreparationTest, ASparseSourceAbove95MiBReturnsTheError) {
  const auto big = recordings_.path() / "big.wav";
  audio::testing::write_wav_file(big, {.bits_per_sample = 8}, std::vector<std::uint8_t>(16, 128));
  std::filesystem::resize_file(big, 100ull * 1024 * 1024);  // a hole: no disk blocks
  // No duration is given; 100 MiB pass the 8 MiB threshold by size, so the transcode is tried at
  // all.
  auto asset = client().prepare_transcribe_upload_asset(big, std::filesystem::file_size(big), std::nullopt);
  ASSERT_FALSE(asset);
  EXPECT_EQ(asset.error().to_string(), "Network error: Unsupported WAV format for Ogg/Opus upload: " + big.string());
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(UploadPreparationTest, AnExistingStagedPathIsLeftAlone) {
  const auto taken = tmp_.path() / "orlix-cloud-upload-taken.ogg";
  // The unnamed stream closes at the end of this statement, so the text is in the file before the
  // calls below.
  std::ofstream(taken) << "someone else's";
  EXPECT_EQ(create_private_temp_placeholder(taken)->kind(), CloudError::Kind::Network);
  EXPECT_TRUE(create_private_temp_placeholder(taken)->to_string().starts_with(
      "Network error: Failed to create private audio temp: "));
  std::ifstream in(taken);
  // The old text proves that the refused calls neither truncated the file nor deleted it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
}

TEST_F(UploadPreparationTest, AStopEndsTheTranscodeAndRemovesTheCopy) {
  const auto source = sine_wav("a.wav", 1, 48000, 1.0);
  std::stop_source stop;
  // Requested before the call, so the outcome does not depend on how fast the encoder runs.
  stop.request_stop();
  auto asset = client().prepare_transcribe_upload_asset(source, std::filesystem::file_size(source), 61'000,
                                                        stop.get_token());
  // A stop is an error and not a reason to fall back: returning the source here would let a
  // cancelled upload go on.
  ASSERT_FALSE(asset);
  EXPECT_EQ(asset.error().to_string(), "Network error: Cancelled");
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(UploadPreparationTest, TheUploadSendsTheCopyAndRemovesItAfterSuccessAndFailure) {
  const auto source = sine_wav("20250301_101500_123456.wav", 1, 48000, 1.0);
  for (const bool succeed : {true, false}) {
    SCOPED_TRACE(succeed ? "success" : "failure");
    // Only the second pass scripts an answer; the first takes the backend's default, which counts
    // as success.
    if (!succeed) backend_.script("POST", "/api/cloud/transcribe", {{.status = 409, .body = "dup"}});
    auto result = client().transcribe_with_validator({source, 61'000}, "a", [] { return std::nullopt; });
    EXPECT_EQ(static_cast<bool>(result), succeed);
    // The copy must be gone by the time the call returns, whether the backend accepted it or
    // answered 409.
    EXPECT_TRUE(temporary_files().empty());
  }
  const auto post = backend_.requests("/api/cloud/transcribe").at(0);
  const auto* audio = post.form_part("audio");
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->content_type, "audio/ogg");
  EXPECT_TRUE(audio->file_name.starts_with("orlix-cloud-upload-20250301_101500_123456-")) << audio->file_name;
  // Every Ogg page begins with the bytes "OggS", so the body is the encoded copy and not the WAV,
  // which would begin with "RIFF".
  EXPECT_TRUE(audio->content.starts_with("OggS"));
}

TEST_F(UploadPreparationTest, AWavWithoutSamplesStillEncodes) {
  const auto empty = recordings_.path() / "empty.wav";
  audio::testing::write_wav_file(empty, {}, {});
  const auto out = tmp_.path() / "empty.ogg";
  // The encoder returns an optional error, so nullopt means success. It is called directly here,
  // without an asset that would remove the output.
  EXPECT_EQ(encode_wav_to_ogg_opus(empty, out), std::nullopt);
  int error = 0;
  OggOpusFile* decoded = op_open_file(out.c_str(), &error);
  // Opening needs the Opus headers, so they must be written even when no audio follows.
  ASSERT_NE(decoded, nullptr) << error;
  op_free(decoded);
}

TEST(PreparedCloudUploadAsset, RemovesOnlyItsOwnCopyAndMindsNoMissingFile) {
  TempDir dir;
  app::testing::LogCapture logs;
  const auto own = dir.path() / "own.ogg";
  const auto source = dir.path() / "source.wav";
  std::ofstream(own) << "x";
  std::ofstream(source) << "x";
  { PreparedCloudUploadAsset asset(own, true); }
  { PreparedCloudUploadAsset asset(source, false); }
  { PreparedCloudUploadAsset gone(dir.path() / "gone.ogg", true); }
  EXPECT_FALSE(std::filesystem::exists(own));
  EXPECT_TRUE(std::filesystem::exists(source));
  // The third asset owned a path that never existed; its removal must not be logged as a failure.
  EXPECT_EQ(logs.count_containing("Failed to remove temporary cloud upload asset"), 0u);
}

}  // namespace
}  // namespace orlix::cloud
