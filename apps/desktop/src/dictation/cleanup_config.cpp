/*
 * Reads the dictation cleanup settings from the database and picks the preset for the application
 * being dictated into. load_dictation_cleanup_config reads the whole settings map once and derives
 * the rules, the presets per application, the default preset and the custom rules from it.
 * resolve_preset_for_context then works on such values alone, without the database. Unreadable
 * settings or presets are logged and replaced by defaults, so a caller gets a usable configuration
 * and no error.
 */
#include "dictation/cleanup_config.h"

#include <nlohmann/json.hpp>

#include "dictation/dictation_log.h"
#include "dictation/dictation_presets.h"
#include "orlix/core/ascii_case.h"
#include "orlix/core/log.h"
#include "orlix/core/white_space.h"
#include "orlix/db/repository/settings.h"
#include "orlix/json/convert.h"

namespace orlix::dictation {
namespace {

// The view points into the map's own string, so it is valid only while that entry lives;
// setting_copy is for values that must outlast the map.
std::optional<std::string_view> setting(const SettingsMap& settings, const std::string& key) {
  const auto found = settings.find(key);
  if (found == settings.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> setting_copy(const SettingsMap& settings, const std::string& key) {
  if (auto value = setting(settings, key)) return std::string(*value);
  return std::nullopt;
}

Result<SettingsMap> read_all_settings(db::ConnectionPool& db) {
  auto conn = db.acquire();
  if (!conn) return conn.error();
  return db::SettingsRepository().get_all(**conn);
}

// Text of white space alone counts as unset, and "  keep names " becomes "keep names".
std::optional<std::string> trimmed_non_blank(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const auto trimmed = text::trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The member named `key`, else one whose name differs from it only in ASCII case.
const std::string* find_preset(const AppPresets& presets, std::string_view key) {
  if (const auto exact = presets.find(std::string(key)); exact != presets.end()) return &exact->second;
  // An exact name has already won by now; among several names that differ only in case, the first
  // in the map's order is taken.
  for (const auto& [name, preset] : presets) {
    if (text::equals_ignoring_ascii_case(name, key)) return &preset;
  }
  return nullptr;
}

// The preset named for `key`, unless the key is blank or its preset normalises to "auto".
std::optional<std::string> specific_preset(const AppPresets& presets, std::string_view key) {
  const auto trimmed = text::trim_white_space(key);
  if (trimmed.empty()) return std::nullopt;
  const std::string* stored = find_preset(presets, trimmed);
  if (!stored) return std::nullopt;
  std::string preset = normalize_preset(*stored);
  // Treating "auto" as no answer lets the caller go on to its next key instead of stopping at this
  // one.
  if (preset == kAutoPreset) return std::nullopt;
  return preset;
}

}  // namespace

std::vector<std::string> build_global_cleanup_rules(const SettingsMap& settings) {
  struct Switch {
    const char* key;
    std::string_view rule;
    bool default_on;
  };
  static constexpr Switch kSwitches[] = {
      {"dictationFixGrammar", kFixGrammarRule, true},
      {"dictationRemoveFillers", kRemoveFillersRule, true},
      {"dictationSmartPunctuation", kSmartPunctuationRule, true},
      {"dictationProfessionalTone", kProfessionalToneRule, false},
  };
  std::vector<std::string> rules;
  // The rules come out in table order, whatever the order of the settings. A missing key passes
  // nullopt along with the switch's own default.
  for (const auto& s : kSwitches) {
    if (parse_bool_setting(setting(settings, s.key), s.default_on)) rules.emplace_back(s.rule);
  }
  return rules;
}

AppPresets parse_dictation_app_presets(std::optional<std::string_view> value) {
  if (!value || text::trim_white_space(*value).empty()) return {};
  auto parsed = json::parse_value(*value);
  std::string problem;
  if (!parsed) {
    problem = parsed.error().to_string();
  } else if (!parsed->is_object()) {
    problem = "expected an object of preset names";
  } else {
    AppPresets presets;
    for (const auto& [key, preset] : parsed->items()) {
      // One value that is not a text discards the whole setting: {"a":"x","b":3} gives an empty
      // map and a warning, not a map with "a" alone.
      if (!preset.is_string()) {
        problem = "the preset of \"" + key + "\" is not a text";
        break;
      }
      presets.emplace(key, preset.get<std::string>());
    }
    if (problem.empty()) return presets;
  }
  log::warn(kDictationTarget, "Failed to parse dictationAppPresets setting: {}", log::untrusted(problem));
  return {};
}

DictationCleanupConfig load_dictation_cleanup_config(db::ConnectionPool& db) {
  auto settings = read_all_settings(db);
  if (!settings) {
    log::warn(kDictationTarget, "Failed to load dictation cleanup settings: {}", settings.error().to_string());
    // The switches are still evaluated, against an empty map, so a failed read does not leave the
    // rule list to chance; the other fields keep their defaults.
    return {.global_rules = build_global_cleanup_rules({})};
  }
  return {.global_rules = build_global_cleanup_rules(*settings),
          .app_presets = parse_dictation_app_presets(setting(*settings, "dictationAppPresets")),
          .default_preset = setting_copy(*settings, "dictationDefaultPreset"),
          .custom_rules = trimmed_non_blank(setting_copy(*settings, "dictationCustomRules"))};
}

// Tries the bundle id, then the application name, then the default. With "auto" stored for the
// bundle id and a specific preset for the name, the name's preset wins; "auto" itself can come
// only from the default.
std::string resolve_preset_for_context(const std::optional<app::CursorContext>& context,
                                       const AppPresets& app_presets, std::string_view default_preset) {
  if (context) {
    if (auto preset = specific_preset(app_presets, context->bundle_id)) return *preset;
    if (auto preset = specific_preset(app_presets, context->app_name)) return *preset;
  }
  return normalize_preset(default_preset);
}

}  // namespace orlix::dictation
