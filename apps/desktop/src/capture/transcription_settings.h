// The user's transcription preferences (text values of the settings table) turned into the configuration of the
// batch transcription service, and the service rebuilt from them: after every settings update that touches a
// transcription key, and once at start-up.
//   auto config = transcription_config_from_settings(settings, state.models_dir());
//   refresh_transcription_services(state, settings);   // later captures use the new service
// Pure except for refresh_transcription_services, which reads the models folder and installs the service.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "transcription_service/transcription_service.h"

namespace orlix::capture {

using SettingsMap = std::map<std::string, std::string, std::less<>>;

// The service configuration of `settings` (a missing key takes its default): provider "gladia" keeps no local
// model, "cloud" and "whisper" force the fast quality, anything else (also "Gladia": the comparison is exact)
// keeps the model and the chosen quality. The model path is that of the chosen size (base unless
// "whisperModel" names tiny, base, small or medium in any case) when its file is in `models_dir`. No provider
// key is ever set: cloud transcription goes through the backend.
transcription::TranscriptionServiceConfig transcription_config_from_settings(
    const SettingsMap& settings, const std::optional<std::filesystem::path>& models_dir);

// Builds the service of `settings` and installs it (none when it cannot be built). In local-only mode (the
// privacy settings `offline_only` or `confirm_api_calls`) a service with a local model is built once more from
// the model path alone. Never fails.
void refresh_transcription_services(const app::AppState& state, const SettingsMap& settings);

// The stored settings with the service rebuilt from them; a database error is logged and changes nothing.
void refresh_transcription_services_from_store(const app::AppState& state);

}  // namespace orlix::capture

namespace orlix::capture {

// Whether a provider label names the cloud provider: it contains "gladia" once ASCII-lower-cased.
bool is_cloud_transcription_provider(std::string_view provider);

}  // namespace orlix::capture
