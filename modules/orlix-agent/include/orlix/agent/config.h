// The voice agent's user settings, kept in the TOML file "~/.orlix/agent.toml": six sections with fixed keys and
// one set of defaults, read with fall-back to those defaults and written whole through a temporary file.
//   agent::AgentConfig config = agent::AgentConfig::load_from_or_default(path);   // never fails
//   config.privacy.offline_only = true;
//   if (auto saved = config.save_to(path); !saved) log(saved.error().to_string());
// A missing section, or a missing key of a present section, takes its default; keys the record does not know
// are ignored and lost on the next save. A value of the wrong kind or out of its key's range makes the whole
// file invalid. The file operations block and touch only the given path, its parent folders and the path with
// ".tmp" appended; any thread may call them, and they take no lock (the caller keeps two saves apart).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "orlix/core/expected.h"

namespace orlix::agent {

struct PersonalityConfig {
  std::string name = "Orlix";
  std::string tone = "professional";
  std::string language = "fr";
  bool use_emoji = false;
  friend bool operator==(const PersonalityConfig&, const PersonalityConfig&) = default;
};

struct FitnessConfig {
  std::string coach_style = "supportive";
  bool track_rest_days = true;
  std::uint32_t nudge_after_days = 3;
  bool suggestions_enabled = true;
  friend bool operator==(const FitnessConfig&, const FitnessConfig&) = default;
};

struct ListsConfig {
  std::string default_list = "groceries";
  bool auto_complete_bought = true;
  bool show_completed = false;
  friend bool operator==(const ListsConfig&, const ListsConfig&) = default;
};

struct MemoryConfig {
  std::uint64_t context_notes = 5;        // most notes in the AI memory context; 0 leaves it out
  bool semantic_search = true;
  std::uint32_t log_retention_days = 30;  // interaction-log retention; 0 turns the clean-up off
  friend bool operator==(const MemoryConfig&, const MemoryConfig&) = default;
};

struct BudgetConfig {
  std::uint32_t daily_limit = 100;            // units per UTC day
  std::uint32_t requests_per_minute = 60;     // also the most request tokens the gate holds
  std::uint32_t warn_threshold_percent = 80;  // carried; the gate does not read it
  friend bool operator==(const BudgetConfig&, const BudgetConfig&) = default;
};

struct PrivacyConfig {
  bool redact_mode = false;        // keeps the interaction logs out of the AI memory context
  bool disable_memory = false;     // no AI memory context at all
  bool confirm_api_calls = false;  // with offline_only: cloud-calling steps make no call
  bool offline_only = false;
  // The one check before every step that would send the user's words to a cloud service (transcription,
  // enrichment, Ask, the briefing, formatting): false while offline_only or confirm_api_calls is on.
  bool allows_cloud_calls() const { return !offline_only && !confirm_api_calls; }
  friend bool operator==(const PrivacyConfig&, const PrivacyConfig&) = default;
};

// The failure of a file operation; to_string() is the text shown to the user.
struct ConfigError {
  enum class Kind {
    Read,       // "Failed to read config from {path}: {message}"
    Parse,      // "Failed to parse config from {path}: {message}"
    Serialize,  // "Failed to serialize config: {message}"
    Write,      // "Failed to write config to {path}: {message}"
  };
  Kind kind = Kind::Read;
  std::filesystem::path path;  // empty for Serialize
  std::string message;         // the operating system's, the TOML reader's or the writer's text
  std::string to_string() const;
  friend bool operator==(const ConfigError&, const ConfigError&) = default;
};

struct Saved {};
using ConfigSave = Expected<Saved, ConfigError>;

struct AgentConfig {
  PersonalityConfig personality;
  FitnessConfig fitness;
  ListsConfig lists;
  MemoryConfig memory;
  BudgetConfig budget;
  PrivacyConfig privacy;
  friend bool operator==(const AgentConfig&, const AgentConfig&) = default;

  // The defaults of every section.
  static AgentConfig platform_default() { return {}; }

  // Reads and maps the file: Read when it cannot be read as UTF-8 text, Parse (naming line, column and key)
  // when it is not TOML or a value has the wrong kind or range.
  static Expected<AgentConfig, ConfigError> load_from(const std::filesystem::path& path);

  // load_from, or the platform default: logs at info "No config file found at {path}, using defaults" when
  // nothing is at the path, at warn "Unreadable config at {path} ({error}), using defaults" when it cannot be
  // loaded (the path quoted). The file is never changed. In that fallback the two privacy switches keep what
  // the file says when they can be read; a switch whose value cannot be read (another kind, or a file that is
  // not TOML at all) counts as on, with one more warn line naming its key, so that a broken file never lets
  // the user's words out.
  static AgentConfig load_from_or_default(const std::filesystem::path& path);

  // Writes the record as the fixed TOML text (to_toml) to `path` + ".tmp", flushes it to the disk and renames
  // it over `path`, creating missing parent folders first. A reader sees the old file or the new one, never a
  // partial one, and a power cut cannot leave an empty file behind the rename. On failure the temporary file is
  // removed. Serialize when context_notes does not fit a TOML integer; Write otherwise.
  ConfigSave save_to(const std::filesystem::path& path) const;
};

// The text save_to writes: six tables in declared order, one "key = value" line per key, an empty line before
// every header but the first, ending with the last key's line feed. Serialize when a value cannot be written.
Expected<std::string, ConfigError> to_toml(const AgentConfig& config);

// save_to, except that an existing file at `path` that does not parse as a configuration is first moved aside
// to `path` + ".invalid" (replacing an earlier one), so that a hand edit with a typo is kept for the user
// instead of being overwritten. A file that cannot be moved fails the save (Write, naming the ".invalid" path)
// and stays where it is.
ConfigSave save_keeping_unreadable(const AgentConfig& config, const std::filesystem::path& path);

}  // namespace orlix::agent
