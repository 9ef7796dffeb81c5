// Catalogue models downloaded from the loopback model host and checked by the in-memory recogniser before
// they take their names.
#include "orlix/stt/whisper/whisper_model_download.h"

#include <gtest/gtest.h>

#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/temp_dir.h"
#include "orlix/net/curl_http_client.h"
#include "orlix/net/file_downloader.h"
#include "orlix/net/testing/fake_model_host.h"
#include "orlix/stt/testing/fake_whisper_runtime.h"

namespace orlix::stt {
namespace {

using stt::testing::FakeWhisperRuntime;

// Downloads run over real HTTP against a host inside the test, while the recogniser is in memory.
// Tests can thus count requests on one side and loads on the other, and look at the models
// directory in between.
class WhisperModelDownloadTest : public ::testing::Test {
 protected:
  // The runtime is a parameter so that a test can pass none. Every call builds a new downloader,
  // so whatever a second download knows about the first it learned from the disk.
  WhisperModelDownloader downloader(std::shared_ptr<WhisperRuntime> runtime) {
    return {files_, host_.base_url(), std::move(runtime)};
  }
  // Nothing in the fixture creates this directory; the download has to.
  std::filesystem::path models() const { return dir_.path() / "models"; }

  net::testing::FakeModelHost host_;
  orlix::testing::TempDir dir_;
  std::shared_ptr<net::FileDownloader> files_ =
      std::make_shared<net::FileDownloader>(std::make_shared<net::CurlHttpClient>());
  std::shared_ptr<FakeWhisperRuntime> runtime_ = std::make_shared<FakeWhisperRuntime>();
};

TEST_F(WhisperModelDownloadTest, TheFileLoadsUnderItsTemporaryNameBeforeTheRename) {
  host_.serve("ggml-small.bin", "model bytes");
  log::testing::LogCapture logs("orlix_stt::whisper");
  std::uint64_t last_total = 0;
  auto got = downloader(runtime_).download(WhisperModel::Small, models(),
                                           [&](std::uint64_t, std::uint64_t total) { last_total = total; });
  ASSERT_TRUE(got) << got.error().to_string();
  EXPECT_EQ(*got, models() / "ggml-small.bin");
  EXPECT_EQ(orlix::testing::read_file(*got), "model bytes");
  // 11 is the length of "model bytes".
  EXPECT_EQ(last_total, 11u);
  EXPECT_EQ(runtime_->loads(), 1);
  // The check loads the .tmp name, so ggml-small.bin appears only after a successful load. That
  // order matters because a later download accepts an existing .bin without checking it again, as
  // the second half of this test shows.
  EXPECT_EQ(runtime_->loaded_paths(), std::vector<std::filesystem::path>{models() / "ggml-small.tmp"});
  EXPECT_TRUE(logs.has("Downloading Whisper model: " + host_.base_url() + "ggml-small.bin -> \"" +
                       (models() / "ggml-small.bin").string() + "\""));
  EXPECT_TRUE(logs.has("Model download complete: \"" + (models() / "ggml-small.bin").string() + "\""));

  // A null progress callback is allowed. The request and load counts below stay at 1: the existing
  // file is neither fetched nor loaded again.
  auto again = downloader(runtime_).download(WhisperModel::Small, models(), nullptr);
  ASSERT_TRUE(again);
  EXPECT_TRUE(logs.has("Model already exists: \"" + (models() / "ggml-small.bin").string() + "\""));
  EXPECT_EQ(host_.requests_for("ggml-small.bin"), 1u);
  EXPECT_EQ(runtime_->loads(), 1);
}

TEST_F(WhisperModelDownloadTest, AFileThatDoesNotLoadIsRemoved) {
  host_.serve("ggml-tiny.bin", "<html>not a model</html>");
  // Having no recogniser counts as a failed check, so an unchecked file is not kept either.
  const struct {
    const char* name;
    std::shared_ptr<WhisperRuntime> runtime;
    std::string expect;
  } cases[] = {
      {"the recogniser refuses it", runtime_, "Audio error: Failed to load Whisper model: InitError"},
      {"no recogniser to check it", nullptr,
       "Audio error: Failed to load Whisper model: no recognition library in this build"},
  };
  // The table holds the same runtime object, so setting the error after building it still reaches
  // the first case.
  runtime_->set_load_error("InitError");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = downloader(c.runtime).download(WhisperModel::Tiny, models(), nullptr);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().to_string(), c.expect);
    // The second case relies on this cleanup too: a leftover .bin would be taken as already
    // downloaded, and the call would succeed.
    EXPECT_FALSE(std::filesystem::exists(models() / "ggml-tiny.bin"));
    EXPECT_FALSE(std::filesystem::exists(models() / "ggml-tiny.tmp"));
  }
}

// A pinned model that arrives as other bytes never loads and never takes its name; its pin lets the right bytes in.
TEST_F(WhisperModelDownloadTest, APinnedModelMustBeThePinnedFile) {
  host_.serve("ggml-base.bin", "model bytes");
  const net::FilePin pin{.size = 11, .sha256 = "9cb7487000bc86ac36ce83c4acfabe8878552be99572a6770f65ab1d048a5c48"};
  // The wrong pin has the right size, 11 bytes, so only the digest can refuse the file. The
  // downloader is built directly because the fixture's helper passes no pins.
  auto refused = WhisperModelDownloader(files_, host_.base_url(), runtime_,
                                        {{WhisperModel::Base, {.size = 11, .sha256 = std::string(64, 'a')}}})
                     .download(WhisperModel::Base, models(), nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Network error: Downloaded model does not match its pinned SHA-256");
  EXPECT_FALSE(std::filesystem::exists(models() / "ggml-base.bin"));
  // No load took place, so the digest is compared before the recogniser sees the bytes.
  EXPECT_EQ(runtime_->loads(), 0);

  // The host still serves the same bytes and only the pin differs, so the earlier refusal left
  // nothing behind that blocks a retry. The single load that follows shows that a matching pin
  // does not replace the recogniser's check.
  auto got = WhisperModelDownloader(files_, host_.base_url(), runtime_, {{WhisperModel::Base, pin}})
                 .download(WhisperModel::Base, models(), nullptr);
  ASSERT_TRUE(got) << got.error().to_string();
  EXPECT_EQ(runtime_->loads(), 1);
}

TEST(WhisperModelUrl, TheFileNameFollowsTheBaseWithOneSlash) {
  // url_of only joins strings, so neither an HTTP client nor a recogniser is needed here.
  auto files = std::make_shared<net::FileDownloader>(nullptr);
  for (const char* base : {"https://models.example/whisper", "https://models.example/whisper/"}) {
    SCOPED_TRACE(base);
    WhisperModelDownloader downloads(files, base, nullptr);
    EXPECT_EQ(downloads.url_of(WhisperModel::Medium), "https://models.example/whisper/ggml-medium.bin");
  }
}

}  // namespace
}  // namespace orlix::stt
