/*
 * Reads text settings into a service configuration, builds the service from it and installs that
 * service in the application state. The store variant first copies the rows into a map and then
 * takes the same path as a caller that already holds one. Missing or unknown values fall back to
 * defaults, so building the configuration has no failure result.
 */
#include "capture/transcription_settings.h"

#include <algorithm>
#include <utility>

#include "app/logging.h"
#include "records/text_helpers.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/settings.h"
#include "orlix/stt/whisper/whisper_model.h"

namespace orlix::capture {
namespace {

std::optional<std::string_view> setting(const SettingsMap& settings, std::string_view key) {
  const auto found = settings.find(key);
  if (found == settings.end()) return std::nullopt;
  // The view points into the map's own string, so it holds only while that entry stays unchanged.
  return std::string_view(found->second);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Changes only A to Z, whatever the locale; bytes of multi-byte characters pass through as they
  // are.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

enum QualityLevel : std::uint8_t { kFast = 0, kBalanced = 1, kMaximum = 2 };

std::uint8_t quality_level(std::optional<std::string_view> value) {
  if (!value) return kBalanced;
  const std::string profile = ascii_lower(text::trim_white_space(*value));
  if (profile == "fast") return kFast;
  if (profile == "max" || profile == "maximum") return kMaximum;
  // An unknown profile name counts the same as a missing one.
  return kBalanced;
}

bool code_switching_on(std::optional<std::string_view> value) {
  if (!value) return true;
  const std::string flag = ascii_lower(text::trim_white_space(*value));
  // Only these four words switch it off, after trimming and lower-casing: " OFF " does, while
  // "disabled" leaves it on.
  return !(flag == "0" || flag == "no" || flag == "off" || flag == "false");
}

// Turns a list without terms into no list, so the configuration never carries an empty one.
std::optional<std::vector<std::string>> non_empty(std::vector<std::string> terms) {
  if (terms.empty()) return std::nullopt;
  return terms;
}

}  // namespace

transcription::TranscriptionServiceConfig transcription_config_from_settings(
    const SettingsMap& settings, const std::optional<std::filesystem::path>& models_dir) {
  const std::string provider(setting(settings, "transcriptionProvider").value_or("auto"));
  transcription::TranscriptionServiceConfig config;
  if (auto language = setting(settings, "language")) {
    const std::string_view trimmed = text::trim_white_space(*language);
    // Both a blank value and "auto" leave the language unset.
    if (!trimmed.empty() && trimmed != "auto") config.language = std::string(trimmed);
  }
  if (auto vocabulary = setting(settings, "transcriptionCustomVocabulary")) {
    config.custom_vocabulary = non_empty(records::split_vocabulary_terms(*vocabulary));
  }
  config.code_switching = code_switching_on(setting(settings, "transcriptionCodeSwitching"));
  if (auto languages = setting(settings, "transcriptionCodeSwitchingLanguages")) {
    config.code_switching_languages = non_empty(records::split_code_switching_languages(*languages));
  }
  config.quality_level = quality_level(setting(settings, "transcriptionQualityProfile"));

  // Two fallbacks in a row: the inner one covers a missing key, the outer one a name that is no
  // known model.
  const auto model = stt::model_from_str(setting(settings, "whisperModel").value_or("")).value_or(stt::WhisperModel::Base);
  std::optional<std::string> model_path;
  // The path stays unset without a models folder or when the model's file is not there, so a set
  // path named an existing file at this moment.
  if (models_dir && stt::model_exists(model, *models_dir)) {
    model_path = (*models_dir / stt::model_entry(model).file_name).string();
  }
  if (provider == "gladia") {
    model_path.reset();
  } else if (provider == "cloud" || provider == "whisper") {
    // Overrides the profile read above, so this must come after it and before maximum_quality is
    // derived: "cloud" with profile "max" ends at kFast with maximum_quality false.
    config.quality_level = kFast;
  }
  config.whisper_model_path = std::move(model_path);
  config.maximum_quality = config.quality_level == kMaximum;
  return config;
}

void refresh_transcription_services(const app::AppState& state, const SettingsMap& settings) {
  auto config = transcription_config_from_settings(settings, state.models_dir());
  std::shared_ptr<const transcription::TranscriptionService> service =
      transcription::TranscriptionService::try_new(config, state.transcription_engine_deps());
  const auto privacy = state.agent().config_copy().privacy;
  if (!privacy.allows_cloud_calls() && service && service->has_local_model()) {
    // Local-only: nothing of the cloud route, only the local model at its fastest.
    service = transcription::TranscriptionService::try_new({.whisper_model_path = config.whisper_model_path},
                                                           state.transcription_engine_deps());
  }
  // Runs even when no service could be built, so an empty pointer then replaces the earlier
  // service.
  state.replace_transcription_service(std::move(service));
}

void refresh_transcription_services_from_store(const app::AppState& state) {
  SettingsMap settings;
  {
    // The inner block ends the connection's scope before the service is rebuilt, so it is not held
    // during that work.
    auto conn = state.db()->acquire();
    if (!conn) {
      log::warn(app::kAppTarget, "Transcription settings unreadable: {}", conn.error().to_string());
      // Leaves before the refresh; going on with an empty map would install a service made of
      // defaults.
      return;
    }
    auto all = db::SettingsRepository().get_all(**conn);
    if (!all) {
      log::warn(app::kAppTarget, "Transcription settings unreadable: {}", all.error().to_string());
      return;
    }
    for (auto& [key, value] : *all) settings.insert_or_assign(key, std::move(value));
  }
  refresh_transcription_services(state, settings);
}

}  // namespace orlix::capture

namespace orlix::capture {

bool is_cloud_transcription_provider(std::string_view provider) {
  // Searches within the label, so "Gladia v2" matches here, although the configuration above
  // compares the provider exactly.
  return ascii_lower(provider).find("gladia") != std::string::npos;
}

}  // namespace orlix::capture
