/*
 * Loads the agent's settings from TOML and writes them back. Loading reads the file, checks its
 * encoding, parses it and maps each section onto a struct that already holds defaults, stopping at
 * the first error. When that fails, the lenient loader takes the platform defaults and reads two
 * privacy switches from the file again, leaning towards on. Saving builds the complete text in
 * memory before the file is replaced, and one variant first moves a file that the strict loader
 * rejects out of the way.
 */
#include "orlix/agent/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "file_io.h"
#include "orlix/core/error.h"
#include "orlix/core/log.h"
#include "orlix/core/quoted.h"
#include "orlix/core/utf8.h"

namespace orlix::agent {
namespace {

constexpr std::string_view kConfigLogTarget = "orlix_agent::config";

// --- reading ---

// A mapping failure: the message names the key and where its value stands in the file.
struct MappingError {
  std::string message;
};

// Supplies the "found ..." part of a type error.
std::string_view kind_name(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "table";
    case toml::node_type::array: return "array";
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::date: return "local date";
    case toml::node_type::time: return "local time";
    case toml::node_type::date_time: return "date-time";
    case toml::node_type::none: break;
  }
  return "nothing";
}

// Takes the position toml++ recorded while parsing, where lines and columns count from 1.
std::string at(const toml::node& node) {
  const auto& begin = node.source().begin;
  return fmt::format("at line {} column {}", begin.line, begin.column);
}

MappingError wrong_kind(const toml::node& node, std::string_view key, std::string_view expected) {
  return {fmt::format("invalid type for `{}`: expected {}, found {} {}", key, expected, kind_name(node), at(node))};
}

// Reads one value of a key into its member; a MappingError on the wrong kind or range.
struct ValueReader {
  // Empty until a read fails. A failed read leaves its target untouched, and read_section checks
  // this field before reading the next key, so the first failure is the one reported.
  std::optional<MappingError> error;

  void read(const toml::node& node, std::string_view key, std::string& out) {
    if (const auto* s = node.as_string()) {
      out = s->get();
    } else {
      error = wrong_kind(node, key, "a string");
    }
  }
  void read(const toml::node& node, std::string_view key, bool& out) {
    if (const auto* b = node.as_boolean()) {
      out = b->get();
    } else {
      error = wrong_kind(node, key, "a boolean");
    }
  }
  // TOML integers are signed 64-bit, so the range is checked here before narrowing. A float such
  // as 30.0 is not an integer node and fails as a wrong kind.
  template <class Unsigned>
  void read_unsigned(const toml::node& node, std::string_view key, Unsigned& out, std::string_view width) {
    const auto* i = node.as_integer();
    if (i == nullptr) {
      error = wrong_kind(node, key, fmt::format("an unsigned {}-bit integer", width));
      return;
    }
    const std::int64_t v = i->get();
    // The sign is tested first because the cast would turn -1 into the largest 64-bit value, which
    // passes the second test for a 64-bit member. For a 32-bit member 4294967295 is accepted and
    // 4294967296 is refused.
    if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<Unsigned>::max()) {
      error = {fmt::format("invalid value for `{}`: {} is out of range of an unsigned {}-bit integer {}", key, v,
                           width, at(node))};
      return;
    }
    out = static_cast<Unsigned>(v);
  }
  void read(const toml::node& node, std::string_view key, std::uint32_t& out) { read_unsigned(node, key, out, "32"); }
  void read(const toml::node& node, std::string_view key, std::uint64_t& out) { read_unsigned(node, key, out, "64"); }
};

// One key of a section: its name and its member.
template <class Section, class M>
struct Key {
  std::string_view name;
  // The member's type selects the ValueReader::read overload, so the kind of value a key accepts
  // follows from the field it is bound to.
  M Section::*member;
};

// Maps the section `name` of `root` onto `out`, which holds the defaults: a table by key, an array by position.
// Keys the section does not know are ignored.
template <class Section, class... M>
std::optional<MappingError> read_section(const toml::table& root, std::string_view name, Section& out,
                                         Key<Section, M>... keys) {
  const toml::node* node = root.get(name);
  // An absent section is no error; `out` keeps its defaults.
  if (node == nullptr) return std::nullopt;
  ValueReader reader;
  if (const auto* table = node->as_table()) {
    // The fold below calls this once per key, in the order of the arguments. After a failure the
    // remaining calls do nothing, but members read before it keep their new values.
    const auto one = [&](const auto& key) {
      if (reader.error) return;
      if (const toml::node* value = table->get(key.name)) {
        reader.read(*value, fmt::format("{}.{}", name, key.name), out.*key.member);
      }
    };
    (one(keys), ...);
  } else if (const auto* array = node->as_array()) {
    // The position in the argument list is the position in the array: fitness = ["calm", true, 3]
    // sets coach_style, track_rest_days and nudge_after_days and leaves suggestions_enabled at its
    // default. Elements beyond the last key are ignored.
    std::size_t index = 0;
    const auto one = [&](const auto& key) {
      if (!reader.error && index < array->size()) {
        reader.read(*array->get(index), fmt::format("{}.{}", name, key.name), out.*key.member);
      }
      ++index;
    };
    (one(keys), ...);
  } else {
    return wrong_kind(*node, name, "a table");
  }
  return reader.error;
}

// Within a section the order of the keys is part of the accepted format, because an array section
// is read by position; inserting a key in the middle shifts the meaning of existing arrays. On
// failure `c` may be partly filled, so the caller must discard it.
std::optional<MappingError> map_config(const toml::table& root, AgentConfig& c) {
  using P = PersonalityConfig;
  using F = FitnessConfig;
  using L = ListsConfig;
  using Mem = MemoryConfig;
  using B = BudgetConfig;
  using Pr = PrivacyConfig;
  if (auto e = read_section(root, "personality", c.personality, Key<P, std::string>{"name", &P::name},
                            Key<P, std::string>{"tone", &P::tone}, Key<P, std::string>{"language", &P::language},
                            Key<P, bool>{"use_emoji", &P::use_emoji})) {
    return e;
  }
  if (auto e = read_section(root, "fitness", c.fitness, Key<F, std::string>{"coach_style", &F::coach_style},
                            Key<F, bool>{"track_rest_days", &F::track_rest_days},
                            Key<F, std::uint32_t>{"nudge_after_days", &F::nudge_after_days},
                            Key<F, bool>{"suggestions_enabled", &F::suggestions_enabled})) {
    return e;
  }
  if (auto e = read_section(root, "lists", c.lists, Key<L, std::string>{"default_list", &L::default_list},
                            Key<L, bool>{"auto_complete_bought", &L::auto_complete_bought},
                            Key<L, bool>{"show_completed", &L::show_completed})) {
    return e;
  }
  if (auto e = read_section(root, "memory", c.memory, Key<Mem, std::uint64_t>{"context_notes", &Mem::context_notes},
                            Key<Mem, bool>{"semantic_search", &Mem::semantic_search},
                            Key<Mem, std::uint32_t>{"log_retention_days", &Mem::log_retention_days})) {
    return e;
  }
  if (auto e = read_section(root, "budget", c.budget, Key<B, std::uint32_t>{"daily_limit", &B::daily_limit},
                            Key<B, std::uint32_t>{"requests_per_minute", &B::requests_per_minute},
                            Key<B, std::uint32_t>{"warn_threshold_percent", &B::warn_threshold_percent})) {
    return e;
  }
  // read_privacy_switches repeats these key names and the positions of the last two, so both
  // places must change together.
  return read_section(root, "privacy", c.privacy, Key<Pr, bool>{"redact_mode", &Pr::redact_mode},
                      Key<Pr, bool>{"disable_memory", &Pr::disable_memory},
                      Key<Pr, bool>{"confirm_api_calls", &Pr::confirm_api_calls},
                      Key<Pr, bool>{"offline_only", &Pr::offline_only});
}

// The switches that keep the user's words on this machine, read on their own when the file as a whole cannot be
// used: a boolean is taken, an absent key or section keeps its default, and any other value counts as on, as do
// both when the file cannot be parsed at all (`root` null). Returns the keys that count as on for that reason.
std::vector<std::string_view> read_privacy_switches(const toml::table* root, PrivacyConfig& privacy) {
  constexpr std::string_view kConfirmKey = "privacy.confirm_api_calls";
  constexpr std::string_view kOfflineKey = "privacy.offline_only";
  // The views point at string literals, so they stay valid after the function returns.
  std::vector<std::string_view> turned_on;
  // confirm_api_calls = "no" is a string, not a boolean, so it turns the switch on and reports the
  // key. A plain false is honoured and not reported.
  const auto take = [&](const toml::node* value, std::string_view key, bool& out) {
    if (value == nullptr) return;
    if (const auto* b = value->as_boolean()) {
      out = b->get();
      return;
    }
    out = true;
    turned_on.push_back(key);
  };
  // With no parsed table the user's choice is unknown, so both switches go on whatever the
  // defaults were.
  if (root == nullptr) {
    privacy.confirm_api_calls = privacy.offline_only = true;
    return {kConfirmKey, kOfflineKey};
  }
  const toml::node* section = root->get("privacy");
  if (section == nullptr) return turned_on;
  if (const auto* table = section->as_table()) {
    take(table->get("confirm_api_calls"), kConfirmKey, privacy.confirm_api_calls);
    take(table->get("offline_only"), kOfflineKey, privacy.offline_only);
  } else if (const auto* array = section->as_array()) {
    // By position, as map_config reads an array section: redact_mode, disable_memory, then the two switches.
    take(array->get(2), kConfirmKey, privacy.confirm_api_calls);
    // get returns null past the end of the array, so a section of three elements leaves
    // offline_only at its default instead of turning it on.
    take(array->get(3), kOfflineKey, privacy.offline_only);
  } else {
    // A section that is neither table nor array, such as privacy = true, says nothing about the
    // single switches, so both count as on.
    privacy.confirm_api_calls = privacy.offline_only = true;
    turned_on = {kConfirmKey, kOfflineKey};
  }
  return turned_on;
}

// The file parsed as TOML, or nothing when it cannot be read, is not UTF-8 or does not parse.
std::optional<toml::table> parse_file(const std::filesystem::path& path) {
  // Reads the file anew, because load_from reports its failure without handing back the table it
  // may have parsed.
  auto text = file_io::read_whole_file(path);
  if (!text || !text::utf8::is_valid(*text)) return std::nullopt;
  try {
    return toml::parse(*text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

// --- writing ---

// A TOML basic string: quotes and backslashes escaped, control characters as short escapes or \uXXXX.
void write_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char ch : text) {
    // Where char is signed, bytes of multi-byte UTF-8 characters are negative and would pass the <
    // 0x20 test below. As unsigned values they are 0x80 or more and are copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Collects the document in order: each key belongs to the table opened last. An unrepresentable
// value is remembered rather than reported at once, so callers can write all keys and check the
// result of finish alone.
class TomlWriter {
 public:
  void table(std::string_view name) {
    // Puts a blank line between tables but none at the top of the file.
    if (!out_.empty()) out_ += '\n';
    out_ += fmt::format("[{}]\n", name);
  }
  // The value must be a std::string: a string literal would convert to bool in preference and be
  // written as true.
  void key(std::string_view name, const std::string& v) {
    begin(name);
    write_string(out_, v);
    out_ += '\n';
  }
  void key(std::string_view name, bool v) {
    begin(name);
    out_ += v ? "true\n" : "false\n";
  }
  void key(std::string_view name, std::uint64_t v) {
    // TOML integers end at 9223372036854775807. A larger value writes no line, and the stored
    // error makes finish fail.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      error_ = fmt::format("integer {} for `{}` is out of range of a TOML integer", v, name);
      return;
    }
    begin(name);
    out_ += fmt::format("{}\n", v);
  }
  // Widening selects the 64-bit overload; a 32-bit value cannot reach its range error.
  void key(std::string_view name, std::uint32_t v) { key(name, static_cast<std::uint64_t>(v)); }

  Expected<std::string, ConfigError> finish() && {
    // The text gathered so far is dropped on an error, so an incomplete document cannot be saved.
    // The path stays empty because no file is involved yet.
    if (error_) return ConfigError{ConfigError::Kind::Serialize, {}, std::move(*error_)};
    return std::move(out_);
  }

 private:
  void begin(std::string_view name) { out_ += fmt::format("{} = ", name); }
  std::string out_;
  std::optional<std::string> error_;
};

// Appends to the full name instead of replacing the extension: "config.toml" becomes
// "config.toml.tmp". The result lies in the same folder, which the rename in
// save_keeping_unreadable relies on to stay within one directory.
std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix) {
  auto out = path;
  out += std::string(suffix);
  return out;
}

// `path` is the file the operation failed on, which need not be the configuration file itself.
ConfigError write_error(const std::filesystem::path& path, const std::error_code& ec) {
  return ConfigError{ConfigError::Kind::Write, path, error::describe_io_error(ec)};
}

}  // namespace

std::string ConfigError::to_string() const {
  switch (kind) {
    case Kind::Read: return fmt::format("Failed to read config from {}: {}", path.string(), message);
    case Kind::Parse: return fmt::format("Failed to parse config from {}: {}", path.string(), message);
    case Kind::Serialize: return fmt::format("Failed to serialize config: {}", message);
    case Kind::Write: return fmt::format("Failed to write config to {}: {}", path.string(), message);
  }
  return message;
}

// All or nothing: a single key of the wrong kind or range rejects the file, and the partly filled
// config is not returned.
Expected<AgentConfig, ConfigError> AgentConfig::load_from(const std::filesystem::path& path) {
  auto text = file_io::read_whole_file(path);
  if (!text) return ConfigError{ConfigError::Kind::Read, path, std::move(text).error().message};
  // Checked before parsing so that bad encoding is reported as a Read error, not as a syntax
  // error.
  if (!text::utf8::is_valid(*text)) {
    return ConfigError{ConfigError::Kind::Read, path, "stream did not contain valid UTF-8"};
  }
  // Keys missing from a readable file keep the values this constructor gives them;
  // platform_default is used only by load_from_or_default.
  AgentConfig config;
  try {
    const toml::table root = toml::parse(*text);
    if (auto failed = map_config(root, config)) {
      return ConfigError{ConfigError::Kind::Parse, path, std::move(failed->message)};
    }
  } catch (const toml::parse_error& e) {
    const auto& begin = e.source().begin;
    return ConfigError{ConfigError::Kind::Parse, path,
                       fmt::format("{} at line {} column {}", e.description(), begin.line, begin.column)};
  }
  return config;
}

AgentConfig AgentConfig::load_from_or_default(const std::filesystem::path& path) {
  struct stat st {};
  // The NUL check comes first because c_str() would end at the NUL and stat would look at a
  // different path. Any failure of stat, a dangling link included, is treated as no file.
  if (file_io::has_nul(path) || ::stat(path.c_str(), &st) != 0) {
    log::info(kConfigLogTarget, "No config file found at {}, using defaults", text::quoted(path));
    return platform_default();
  }
  auto loaded = load_from(path);
  if (!loaded) {
    log::warn(kConfigLogTarget, "Unreadable config at {} ({}), using defaults", text::quoted(path),
              log::untrusted(loaded.error().to_string()));
    AgentConfig fallback = platform_default();
    // The file may still parse although mapping failed. With daily_limit = "many" and offline_only
    // = true, the limit falls back to the platform default while offline_only stays true.
    const std::optional<toml::table> root = parse_file(path);
    for (const std::string_view key : read_privacy_switches(root ? &*root : nullptr, fallback.privacy)) {
      log::warn(kConfigLogTarget, "Privacy switch `{}` could not be read and counts as on", key);
    }
    return fallback;
  }
  return std::move(*loaded);
}

// The names must match those in map_config, since a key that loading does not know is ignored and
// its setting would return to the default. A new setting therefore needs an entry in both.
Expected<std::string, ConfigError> to_toml(const AgentConfig& c) {
  TomlWriter w;
  w.table("personality");
  w.key("name", c.personality.name);
  w.key("tone", c.personality.tone);
  w.key("language", c.personality.language);
  w.key("use_emoji", c.personality.use_emoji);
  w.table("fitness");
  w.key("coach_style", c.fitness.coach_style);
  w.key("track_rest_days", c.fitness.track_rest_days);
  w.key("nudge_after_days", c.fitness.nudge_after_days);
  w.key("suggestions_enabled", c.fitness.suggestions_enabled);
  w.table("lists");
  w.key("default_list", c.lists.default_list);
  w.key("auto_complete_bought", c.lists.auto_complete_bought);
  w.key("show_completed", c.lists.show_completed);
  w.table("memory");
  // The one 64-bit setting, and so the one value here that can make finish fail.
  w.key("context_notes", c.memory.context_notes);
  w.key("semantic_search", c.memory.semantic_search);
  w.key("log_retention_days", c.memory.log_retention_days);
  w.table("budget");
  w.key("daily_limit", c.budget.daily_limit);
  w.key("requests_per_minute", c.budget.requests_per_minute);
  w.key("warn_threshold_percent", c.budget.warn_threshold_percent);
  w.table("privacy");
  w.key("redact_mode", c.privacy.redact_mode);
  w.key("disable_memory", c.privacy.disable_memory);
  w.key("confirm_api_calls", c.privacy.confirm_api_calls);
  w.key("offline_only", c.privacy.offline_only);
  return std::move(w).finish();
}

ConfigSave AgentConfig::save_to(const std::filesystem::path& path) const {
  if (file_io::has_nul(path)) {
    return ConfigError{ConfigError::Kind::Write, path, "file name contained an unexpected NUL byte"};
  }
  // A bare name such as "config.toml" has an empty parent path, so there is no folder to create.
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return write_error(path, ec);
  }
  // Serialised before any file is written, so a value TOML cannot hold leaves the existing
  // configuration as it was.
  auto text = to_toml(*this);
  if (!text) return std::move(text).error();
  const auto temporary = with_suffix(path, ".tmp");
  // The result tests true on failure and carries the path that failed, which is passed on in the
  // error.
  if (auto ec = file_io::replace_file(path, temporary, *text)) {
    return write_error(ec.failed_path, ec.error);
  }
  return Saved{};
}

ConfigSave save_keeping_unreadable(const AgentConfig& config, const std::filesystem::path& path) {
  std::error_code ec;
  // A missing path, or one that cannot be examined, skips the move and goes straight to save_to,
  // which reports its own errors.
  if (std::filesystem::is_regular_file(path, ec)) {
    // Uses the strict loader, so a file with one wrongly typed key is moved aside too, not just
    // one that fails to parse. Saving over it would lose what the user wrote.
    if (auto current = AgentConfig::load_from(path); !current) {
      const auto aside = with_suffix(path, ".invalid");
      // rename replaces an existing ".invalid" file, so the latest rejected text is the one kept.
      // If the move fails, nothing is saved and the old file stays in place.
      if (::rename(path.c_str(), aside.c_str()) != 0) {
        return write_error(aside, std::error_code(errno, std::system_category()));
      }
      log::warn(kConfigLogTarget, "Moved unreadable config {} to {} before saving", text::quoted(path), text::quoted(aside));
    }
  }
  return config.save_to(path);
}

}  // namespace orlix::agent
