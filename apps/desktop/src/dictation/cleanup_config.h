// The user's cleanup settings of dictation, read afresh for every formatting: the global rules from four yes/no
// settings, presets per application ("dictationAppPresets", a JSON object of texts), the default preset and the
// user's own rules; and the preset that applies to a focused application.
//   auto config = load_dictation_cleanup_config(*state.db());   // never fails
//   auto preset = resolve_preset_for_context(context, config.app_presets, normalize_preset(config.default_preset));
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/cursor_context.h"
#include "orlix/db/connection_pool.h"

namespace orlix::dictation {

using SettingsMap = std::unordered_map<std::string, std::string>;
// Application key (an identifier or a name) to a preset name as stored.
using AppPresets = std::map<std::string, std::string>;

struct DictationCleanupConfig {
  std::vector<std::string> global_rules;
  AppPresets app_presets;
  std::optional<std::string> default_preset;  // "dictationDefaultPreset" as stored
  std::optional<std::string> custom_rules;    // "dictationCustomRules" trimmed; none when blank
};

// "fix_grammar", "remove_fillers", "smart_punctuation" (each on unless its setting says off) and
// "professional_tone" (off unless its setting says on), in that order, the ones that are on.
std::vector<std::string> build_global_cleanup_rules(const SettingsMap& settings);

// The presets of the setting's text; empty for a missing or blank value, and, with the warning "Failed to parse
// dictationAppPresets setting: {}", for anything but one JSON object whose members are all texts.
AppPresets parse_dictation_app_presets(std::optional<std::string_view> value);

// Every setting read at once. An unreadable database gives the warning "Failed to load dictation cleanup
// settings: {}" and the configuration of no settings (the default rules only).
DictationCleanupConfig load_dictation_cleanup_config(db::ConnectionPool& db);

// The preset of the context's identifier, else of its name (an exact key first, then one that differs only in
// ASCII case), when it normalises to something other than "auto"; else `default_preset`, normalised.
std::string resolve_preset_for_context(const std::optional<app::CursorContext>& context,
                                       const AppPresets& app_presets, std::string_view default_preset);

}  // namespace orlix::dictation
