// The transcription settings: how each stored text shapes the batch service's configuration, the rebuild that
// a settings update and local-only mode cause, the microphone preference and the cloud-provider test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/preferred_audio_input.h"
#include "capture/transcription_settings.h"
#include "support/test_app.h"

namespace orlix::testing {
namespace {

using capture::SettingsMap;
using VocabularyList = std::optional<std::vector<std::string>>;

// Checks how a map of stored setting texts becomes a transcription configuration, and how that
// configuration decides whether the application holds a transcription service. The table rows give
// a settings map with the fields expected from it, and the defaults below let a row state only
// what its setting changes. The fixture tests run a test application, where a direct refresh or
// the update_settings command replaces the service in the state, and a missing service means that
// the chosen model file is not on disk. The last two tests call plain string functions and need no
// application.
struct ConfigCase {
  std::string_view name;
  SettingsMap settings;
  std::optional<std::string_view> model_file;  // the file name the config points to, absent: none
  std::optional<std::string> language = std::nullopt;
  VocabularyList vocabulary = std::nullopt;
  bool code_switching = true;
  std::uint8_t quality_level = 1;
};

TEST(TranscriptionConfigFromSettings, ReadsEachSettingAsItsTextSays) {
  TempDir models;
  // Only base and small exist on disk, so the medium row finds no path, while large still gets one
  // because it maps to base. The files hold a single word, so the rows rest on a file being
  // present, not on a model that can be loaded.
  std::ofstream(models.path() / "ggml-base.bin") << "model";
  std::ofstream(models.path() / "ggml-small.bin") << "model";
  const ConfigCase cases[] = {
      {"no_settings", {}, "ggml-base.bin"},
      {"code_switching_off_in_capitals", {{"transcriptionCodeSwitching", " OFF "}}, "ggml-base.bin", {}, {}, false},
      {"code_switching_disabled_is_not_a_word_for_off", {{"transcriptionCodeSwitching", "disabled"}}, "ggml-base.bin"},
      {"quality_maximum_any_case", {{"transcriptionQualityProfile", "Maximum"}}, "ggml-base.bin", {}, {}, true, 2},
      {"quality_high_is_balanced", {{"transcriptionQualityProfile", "high"}}, "ggml-base.bin"},
      {"quality_fast", {{"transcriptionQualityProfile", " fast"}}, "ggml-base.bin", {}, {}, true, 0},
      {"vocabulary_of_three", {{"transcriptionCustomVocabulary", "alpha,beta;gamma\n\n"}}, "ggml-base.bin", {},
       std::vector<std::string>{"alpha", "beta", "gamma"}},
      {"vocabulary_of_separators_only", {{"transcriptionCustomVocabulary", ",;\n"}}, "ggml-base.bin"},
      {"language_auto_in_capitals_is_a_language", {{"language", "Auto"}}, "ggml-base.bin", "Auto"},
      {"language_auto_detects", {{"language", " auto "}}, "ggml-base.bin"},
      {"provider_gladia_keeps_no_model", {{"transcriptionProvider", "gladia"}}, std::nullopt},
      {"provider_gladia_in_capitals_is_not_acted_on", {{"transcriptionProvider", "Gladia"}}, "ggml-base.bin"},
      {"provider_cloud_forces_fast",
       {{"transcriptionProvider", "cloud"}, {"transcriptionQualityProfile", "max"}}, "ggml-base.bin", {}, {}, true, 0},
      {"provider_whisper_forces_fast", {{"transcriptionProvider", "whisper"}}, "ggml-base.bin", {}, {}, true, 0},
      {"model_large_is_base", {{"whisperModel", "large"}}, "ggml-base.bin"},
      {"model_small_any_case", {{"whisperModel", "SMALL"}}, "ggml-small.bin"},
      {"model_missing_gives_no_path", {{"whisperModel", "medium"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto config = capture::transcription_config_from_settings(c.settings, models.path());
    // The row holds a bare file name because the temporary directory is known only at run time. A
    // row without one expects an absent path, not an empty string.
    EXPECT_EQ(config.whisper_model_path,
              c.model_file ? std::optional<std::string>((models.path() / *c.model_file).string()) : std::nullopt);
    EXPECT_EQ(config.language, c.language);
    EXPECT_EQ(config.custom_vocabulary, c.vocabulary);
    EXPECT_EQ(config.code_switching, c.code_switching);
    EXPECT_EQ(config.quality_level, c.quality_level);
    // This flag needs no column since it follows from the level: Maximum gives 2 and true, fast
    // gives 0 and false, no setting gives 1 and false.
    EXPECT_EQ(config.maximum_quality, c.quality_level == 2);
    // No row supplies a key, so the field must stay unset even when the provider is gladia.
    EXPECT_FALSE(config.gladia_api_key);
  }
  // The text is split at commas, semicolons and line breaks, then each piece is trimmed and
  // lowercased and empty pieces are dropped, which leaves en, fr and de in their stored order. The
  // single language setting keeps its case instead, as the Auto row shows.
  EXPECT_EQ(capture::transcription_config_from_settings(
                {{"transcriptionCodeSwitchingLanguages", " EN, fr;;\nDe "}}, models.path())
                .code_switching_languages,
            (VocabularyList{{"en", "fr", "de"}}));
  EXPECT_FALSE(capture::transcription_config_from_settings({}, std::nullopt).whisper_model_path)
      << "no storage layout, no model";
}

// GoogleTest builds a new fixture for each test, so a model file, stored setting or service from
// one test does not reach the next.
class TranscriptionRefreshTest : public ::testing::Test {
 protected:
  const app::AppState& state() { return *app_.handle.state; }
  std::filesystem::path models() { return app_.layout().models_dir; }
  void add_model(std::string_view file) {
    // The directory must exist first: an ofstream does not create it and fails without throwing,
    // so a test would go on without its model.
    std::filesystem::create_directories(models());
    std::ofstream(models() / file) << "model";
  }
  TestApp app_;
};

TEST_F(TranscriptionRefreshTest, AServiceExistsOnlyWithTheChosenModelFile) {
  // The empty map selects the base model. The same call is made before and after its file appears,
  // which shows that the second refresh looks at the disk again.
  capture::refresh_transcription_services(state(), {});
  EXPECT_FALSE(state().transcription_service());
  add_model("ggml-base.bin");
  capture::refresh_transcription_services(state(), {});
  ASSERT_TRUE(state().transcription_service());
  EXPECT_TRUE(state().transcription_service()->has_local_model());
}

TEST_F(TranscriptionRefreshTest, LocalOnlyKeepsNothingButTheModel) {
  // The switch has to be on before the refreshes below. Only the start of the reply is compared,
  // so the test does not depend on the returned payload.
  ASSERT_EQ(app_.call("update_privacy_config", R"({"input":{"offlineOnly":true}})").substr(0, 3), "ok:");
  capture::refresh_transcription_services(state(), {});
  EXPECT_FALSE(state().transcription_service()) << "offline-only with the model missing";
  add_model("ggml-base.bin");
  // Outside local-only mode each of these settings would show in the configuration, for example
  // maximum as level 2. Here the level drops to 0, code switching is off and the optional fields
  // are empty.
  capture::refresh_transcription_services(
      state(), {{"transcriptionCustomVocabulary", "alpha"}, {"transcriptionQualityProfile", "maximum"},
                {"language", "fr"}, {"transcriptionCodeSwitchingLanguages", "en,fr"}});
  ASSERT_TRUE(state().transcription_service());
  const auto& config = state().transcription_service()->config();
  EXPECT_EQ(config.whisper_model_path, (models() / "ggml-base.bin").string());
  EXPECT_FALSE(config.custom_vocabulary);
  EXPECT_FALSE(config.language);
  EXPECT_FALSE(config.code_switching_languages);
  EXPECT_FALSE(config.code_switching);
  EXPECT_EQ(config.quality_level, 0);
}

TEST_F(TranscriptionRefreshTest, UpdateSettingsRebuildsFromEverythingStored) {
  add_model("ggml-small.bin");
  ASSERT_EQ(app_.call("update_settings", R"({"settings":{"whisperModel":"small"}})"), "ok:null");
  ASSERT_TRUE(state().transcription_service());
  // Only the language is sent. A rebuild from that key alone would fall back to the base model,
  // whose file is absent here, and leave no service.
  ASSERT_EQ(app_.call("update_settings", R"({"settings":{"language":"fr"}})"), "ok:null");
  ASSERT_TRUE(state().transcription_service()) << "the stored model choice stays";
  EXPECT_EQ(state().transcription_service()->config().whisper_model_path, (models() / "ggml-small.bin").string());
  EXPECT_EQ(state().transcription_service()->config().language, "fr");
  const auto before = state().transcription_service();
  ASSERT_EQ(app_.call("update_settings", R"({"settings":{"theme":"dark"}})"), "ok:null");
  // The two handles are compared, not their configurations, so a service rebuilt with equal
  // settings would fail here.
  EXPECT_EQ(state().transcription_service(), before) << "keys that are not the transcription's rebuild nothing";
  // A choice without a file removes the working service; the previous model does not stay in use.
  ASSERT_EQ(app_.call("update_settings", R"({"settings":{"whisperModel":"medium"}})"), "ok:null");
  EXPECT_FALSE(state().transcription_service());
  EXPECT_EQ(app_.call("is_transcription_available", "{}"), "ok:false");
}

TEST(PreferredMicrophoneSetting, DefaultInAnyCaseIsTheSystemInput) {
  // The text is trimmed before the comparison, and case is ignored only for the word default: USB
  // Mic keeps its capitals. Blank text counts as unset.
  EXPECT_EQ(app::parse_preferred_microphone_setting(" Default "), std::nullopt);
  EXPECT_EQ(app::parse_preferred_microphone_setting(" USB Mic "), "USB Mic");
  EXPECT_EQ(app::parse_preferred_microphone_setting(std::nullopt), std::nullopt);
  EXPECT_EQ(app::parse_preferred_microphone_setting("  "), std::nullopt);
}

TEST(CloudTranscriptionProvider, IsAnyLabelNamingGladia) {
  // This test ignores case and accepts gladia inside a longer label, unlike the configuration
  // above, which does not act on the provider text Gladia.
  EXPECT_TRUE(capture::is_cloud_transcription_provider("Gladia-Live"));
  EXPECT_TRUE(capture::is_cloud_transcription_provider("gladia"));
  EXPECT_FALSE(capture::is_cloud_transcription_provider("whisper_local"));
  EXPECT_FALSE(capture::is_cloud_transcription_provider(""));
}

}  // namespace
}  // namespace orlix::testing
