// The speech-model commands over the application core, with the loopback model host and the in-memory
// recogniser: the catalogue listing, downloads with their events, the storage layout's absence, the languages
// and the availability answer without a sign-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/test_app.h"
#include "orlix/net/testing/fake_model_host.h"
#include "orlix/stt/testing/fake_whisper_runtime.h"

namespace orlix::testing {
namespace {

using stt::testing::FakeWhisperRuntime;

// The expected JSON of one model, in the reply's exact key order. Size and speed come in as text
// so that 32.0 keeps its decimal. The path is inserted without escaping, so the models folder must
// not contain characters that JSON escapes.
std::string record(std::string_view id, std::string_view file, std::string_view size, std::string_view speed,
                   bool downloaded, const std::filesystem::path& models) {
  return R"({"id":")" + std::string(id) + R"(","filename":")" + std::string(file) + R"(","sizeBytes":)" +
         std::string(size) + R"(,"speedFactor":)" + std::string(speed) + R"(,"downloaded":)" +
         (downloaded ? "true" : "false") + R"(,"path":")" + (models / file).string() + R"("})";
}

// Each test builds its own app through app() and keeps it in a local, so the app is gone before
// the folder, host and recogniser it was given. The host's recorded requests then show whether a
// command went to the network.
class WhisperCommandsTest : public ::testing::Test {
 protected:
  // An app whose models come from the fake host and are checked by the fake recogniser; `model_present`
  // puts ggml-base.bin in place before start-up, so the transcription service has its local model.
  std::unique_ptr<TestApp> app(bool model_present = false, bool with_layout = true) {
    if (model_present) {
      std::filesystem::create_directories(models_dir());
      write_file(models_dir() / "ggml-base.bin", "model");
    }
    // The method named app does not hide the namespace here, because a name before :: is looked up
    // among namespaces and types only.
    return std::make_unique<TestApp>([this, with_layout](app::AppStateDeps& deps) {
      deps.model_base_url = host_.base_url();
      deps.transcription_engine.whisper_runtime = runtime_;
      // Has to come before the next line, which fills in the folder only if a layout is left.
      if (!with_layout) deps.storage_layout.reset();
      if (deps.storage_layout) deps.storage_layout->models_dir = models_dir();
    });
  }
  // The subfolder is not created here. A test that wants a model on disk creates it first, and one
  // that downloads leaves that to the command.
  std::filesystem::path models_dir() const { return models_.path() / "models"; }

  TempDir models_;
  net::testing::FakeModelHost host_;
  // Shared with the app, so a test can still ask how often a model was loaded.
  std::shared_ptr<FakeWhisperRuntime> runtime_ = std::make_shared<FakeWhisperRuntime>();
};

TEST_F(WhisperCommandsTest, TheCatalogueListsFourSizesWithTheirDownloadState) {
  auto a = app();
  const auto m = models_dir();
  EXPECT_EQ(a->call("list_whisper_models", "{}"),
            "ok:[" + record("tiny", "ggml-tiny.bin", "40894464", "32.0", false, m) + "," +
                record("base", "ggml-base.bin", "77594624", "16.0", false, m) + "," +
                record("small", "ggml-small.bin", "255852544", "6.0", false, m) + "," +
                record("medium", "ggml-medium.bin", "806354944", "2.0", false, m) + "]");
  // A directory under the model's name is enough to turn "downloaded" to true, since neither the
  // kind nor the size of the entry is looked at.
  std::filesystem::create_directories(m / "ggml-medium.bin");  // anything that can be stat'ed counts
  EXPECT_NE(a->call("list_whisper_models", "{}").find(record("medium", "ggml-medium.bin", "806354944", "2.0", true, m)),
            std::string::npos);
}

TEST_F(WhisperCommandsTest, WithoutAStorageLayoutNothingIsListedOrDownloaded) {
  auto a = app(false, /*with_layout=*/false);
  EXPECT_EQ(a->call("list_whisper_models", "{}"), "err:Storage layout not initialized");
  EXPECT_EQ(a->call("download_whisper_model", R"({"model":"tiny"})"), "err:Storage layout not initialized");
  // The refusal comes before any request goes out.
  EXPECT_EQ(host_.server().requests().size(), 0u);
}

TEST_F(WhisperCommandsTest, ADownloadReportsProgressThenCompletesWithTheRecord) {
  // Far smaller than the 40894464 bytes in the catalogue, which lets the checks below tell the two
  // sizes apart: the record keeps the catalogue's figure, while the progress total is the 100000
  // bytes really served.
  host_.serve("ggml-tiny.bin", std::string(100'000, 'm'));
  auto a = app();
  // The name is matched without regard to case, and the reply and events use the catalogue's
  // lower-case id.
  EXPECT_EQ(a->call("download_whisper_model", R"({"model":"TINY"})"),
            "ok:" + record("tiny", "ggml-tiny.bin", "40894464", "32.0", true, models_dir()));
  const auto events = a->events.events();
  // At least one progress event and the completion. This must stop the test, because the index
  // size() - 2 below would otherwise wrap around.
  ASSERT_GE(events.size(), 2u);
  // Covers all events but the last. Writing i + 1 on the left avoids subtracting from an unsigned
  // size.
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].name, "whisper-model-download-progress");
    EXPECT_EQ(events[i].payload["model"], "tiny");
    EXPECT_EQ(events[i].payload["total"], 100'000);
  }
  // Both payloads keep their records' key order.
  EXPECT_EQ(events[events.size() - 2].payload_json, R"({"model":"tiny","downloaded":100000,"total":100000})");
  EXPECT_EQ(events.back().name, "whisper-model-download-complete");
  EXPECT_EQ(events.back().payload_json, record("tiny", "ggml-tiny.bin", "40894464", "32.0", true, models_dir()));
  // The downloaded file is loaded once in the recogniser as its check.
  EXPECT_EQ(runtime_->loads(), 1);
}

TEST_F(WhisperCommandsTest, APresentModelIsNotFetchedAgainButStillCompletes) {
  std::filesystem::create_directories(models_dir());
  // These few bytes are nowhere near the catalogue's size, so a file's presence alone decides that
  // nothing is fetched.
  write_file(models_dir() / "ggml-small.bin", "already here");
  auto a = app();
  EXPECT_EQ(a->call("download_whisper_model", R"({"model":"small"})"),
            "ok:" + record("small", "ggml-small.bin", "255852544", "6.0", true, models_dir()));
  const auto events = a->events.events();
  // Only the completion arrives, with no progress before it, so a listener waiting for the end is
  // still told.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "whisper-model-download-complete");
  EXPECT_EQ(host_.server().requests().size(), 0u);
}

// An empty name counts as an unknown model, while a missing key already fails when the arguments
// are read. Neither reaches the host or emits an event.
TEST_F(WhisperCommandsTest, RefusedArgumentsSendNothing) {
  auto a = app();
  const struct {
    const char* args;
    const char* expect;
  } cases[] = {
      {R"({"model":"large"})", "err:Unknown model 'large'"},
      {R"({"model":""})", "err:Unknown model ''"},
      {R"({})", "err:invalid args `model` for command `download_whisper_model`: command download_whisper_model "
                "missing required key model"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(a->call("download_whisper_model", c.args), c.expect);
  }
  EXPECT_EQ(host_.server().requests().size(), 0u);
  EXPECT_TRUE(a->events.events().empty());
}

// The service exists only if the base model was on disk at start-up. Without it the language list
// is an empty array, not an error, and availability is false.
TEST_F(WhisperCommandsTest, LanguagesAndAvailabilityFollowTheTranscriptionService) {
  const struct {
    const char* name;
    bool model_present;
    std::size_t languages;
    const char* available;
  } cases[] = {
      {"no model: no service", false, 0, "ok:false"},
      {"the base model at start-up", true, 99, "ok:true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new app per row, since the model is looked for as the app starts.
    auto a = app(c.model_present);
    auto languages = a->respond("get_supported_languages", "{}");
    ASSERT_TRUE(languages.ok);
    EXPECT_EQ(json::parse_value(languages.body)->size(), c.languages);
    if (c.languages > 0) {
      // The order of the list matters too, with English first.
      EXPECT_TRUE(languages.body.starts_with(R"(["en","zh","de",)")) << languages.body;
    }
    EXPECT_EQ(a->call("is_transcription_available", "{}"), c.available);
    // Clears the model so that no row inherits it from the one before. In the first row the folder
    // does not exist, and remove_all accepts that.
    std::filesystem::remove_all(models_dir());
  }
}

}  // namespace
}  // namespace orlix::testing
