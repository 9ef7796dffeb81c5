/*
 * Turns the stored microphone setting into a device preference and hands it to the audio input
 * through a callback that reads the database.
 */
#include "app/preferred_audio_input.h"

#include "app/audio_input.h"
#include "orlix/db/repository/settings.h"

namespace orlix::app {

std::optional<std::string> parse_preferred_microphone_setting(std::optional<std::string_view> stored) {
  return normalise_audio_input(stored);
}

Status sync_preferred_audio_input(const AppState& state) {
  state.audio_input().ensure_initialized();
  // Only a missing setting becomes nullopt; connection and read errors are returned as errors.
  return state.audio_input().configure_from([&]() -> Result<std::optional<std::string>> {
    auto conn = state.db()->acquire();
    if (!conn) return conn.error();
    auto stored = db::SettingsRepository().get(**conn, kMicrophoneSettingKey);
    if (!stored) return stored.error();
    return parse_preferred_microphone_setting(*stored ? std::optional<std::string_view>(**stored) : std::nullopt);
  });
}

}  // namespace orlix::app
