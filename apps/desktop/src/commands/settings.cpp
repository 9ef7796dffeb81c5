// The settings commands: the front end keeps its preferences as key/value texts in the settings table, reads
// them all at once and writes them in batches; after a write the running services are brought in line with
// what is stored.
#include <map>
#include <string>
#include <string_view>

#include "app/preferred_audio_input.h"
#include "commands/all.h"
#include "commands/args.h"
#include "capture/transcription_settings.h"
#include "orlix/db/repository/settings.h"

namespace orlix::commands {
namespace {

// The `settings` argument: an object whose values are all texts.
struct SettingsBatch {
  std::map<std::string, std::string> values;
};

}  // namespace
}  // namespace orlix::commands

namespace orlix::json {

template <>
struct Codec<commands::SettingsBatch> {
  static bool read(Reader& r, commands::SettingsBatch& out) {
    out.values.clear();
    if (!r.begin_object("a map")) return false;
    std::string key;
    for (;;) {
      bool present = false;
      if (!r.next_key(key, present) || !present) break;
      std::string value;
      if (!r.begin_member_value() || !Codec<std::string>::read(r, value)) break;
      out.values.insert_or_assign(key, std::move(value));
    }
    return r.end_object();
  }
};

}  // namespace orlix::json

namespace orlix::commands {
namespace {

// Keys whose change means the transcription services must be rebuilt from the stored settings.
constexpr std::string_view kTranscriptionKeys[] = {
    "language",
    "offlineOnly",
    "whisperModel",
    "transcriptionProvider",
    "transcriptionCodeSwitching",
    "transcriptionQualityProfile",
    "transcriptionCustomVocabulary",
    "transcriptionCodeSwitchingLanguages",
};

bool touches_transcription(const SettingsBatch& batch) {
  for (const auto& [key, value] : batch.values) {
    for (auto transcription_key : kTranscriptionKeys) {
      if (key == transcription_key) return true;
    }
  }
  return false;
}

Reply get_settings(const CommandCall& call) {
  auto conn = call.app.state->db()->acquire();
  if (!conn) return conn.error();
  auto all = db::SettingsRepository().get_all(**conn);
  if (!all) return all.error();
  json::Value object = json::Value::object();
  for (auto& [key, value] : *all) object[key] = std::move(value);
  return records::JsonText::of(object);
}

Reply update_settings(const CommandCall& call) {
  auto batch = require_arg<SettingsBatch>(call, "settings");
  if (!batch) return batch.error();

  // No lock spans the writes: two updates may interleave. Each then re-applies the microphone from what is
  // stored after its writes, reading and applying in one change of the input, so the input ends up matching
  // the stored setting.
  const app::AppState& state = *call.app.state;
  {
    auto conn = state.db()->acquire();
    if (!conn) return conn.error();
    const db::SettingsRepository settings;
    // No transaction: pairs stored before a failure stay stored.
    for (const auto& [key, value] : batch->values) {
      if (auto stored = settings.set(**conn, key, value); !stored) return stored.error();
    }
  }  // the microphone read below takes a connection of its own
  const bool rebuild_transcription = touches_transcription(*batch);
  // Rebuilt from everything stored, not the batch alone: a batch that changes one key keeps the others.
  if (rebuild_transcription) capture::refresh_transcription_services_from_store(state);
  if (auto synced = app::sync_preferred_audio_input(state); !synced) return synced.error();
  return records::JsonText::null();
}

}  // namespace

void register_settings_commands(CommandRegistry& registry) {
  // get_settings {} -> every stored key with its text value, as one object.
  registry.add("get_settings", get_settings);
  // update_settings {settings: {key: text}} -> null; stores every pair, then re-applies the microphone.
  registry.add("update_settings", update_settings);
}

}  // namespace orlix::commands
