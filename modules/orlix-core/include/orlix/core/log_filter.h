// Which log events pass: a list of directives, each a module target and the most verbose level that target
// may write. Read from the SPDLOG_LEVEL environment variable at start-up.
//   auto filter = log::standard_filter(std::getenv("SPDLOG_LEVEL"));
//   filter.enabled(log::Level::Debug, "orlix_db::sqlite");   // false: the SQL layer is quieted to WARN
// Directive texts are comma-separated: "target=level", "level" (the default for every target) or "target"
// (everything from that target). Levels are trace, debug, info, warn, error and off, in any letter case.
// Targets are module paths such as "orlix_db::sqlite"; a directive applies to its target and to the targets
// below it ("orlix_db" covers "orlix_db::sqlite" but not "orlix_dbx"), and the longest matching target
// wins. A target no directive covers writes nothing.
// A Filter is immutable once built as far as readers are concerned: concurrent reads need no lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"

namespace orlix::log {

// Ordered from quietest to most verbose, so that an event passes when its level <= the allowed level.
enum class Level { Off, Error, Warn, Info, Debug, Trace };

// Lower-case name: "off", "error", "warn", "info", "debug", "trace".
const char* to_string(Level level);

// Targets that the standard filter quiets to WARN whatever SPDLOG_LEVEL says, because at INFO and below they
// write a line per statement, migration step or request.
inline constexpr std::string_view kSqlTarget = "orlix_db::sqlite";           // the SQLite layer
inline constexpr std::string_view kSqlQueryTarget = "orlix_db::query";       // one line per executed statement
inline constexpr std::string_view kMigratorTarget = "orlix_db::migrator";    // the schema migration runner
inline constexpr std::string_view kGladiaTarget = "orlix_stt::gladia";       // the cloud speech-to-text client
inline constexpr std::string_view kHttpClientTarget = "orlix_http::client";  // the HTTP client
inline constexpr std::string_view kHttpProtocolTarget = "orlix_http::protocol";  // HTTP wire-level details

struct Directive {
  std::string target;  // empty: the default for targets that no other directive covers
  Level level = Level::Trace;
  friend bool operator==(const Directive&, const Directive&) = default;
};

class Filter {
 public:
  // A filter without directives: nothing passes.
  Filter() = default;

  // Parses a whole directive text. Empty pieces between commas are skipped, so "" gives no directives.
  // Fails with a Parse error naming the first invalid directive, or when the text is not UTF-8.
  static Result<Filter> parse(std::string_view text);

  // Adds a directive; one with exactly the same target (or a second default) replaces the earlier one.
  void add(Directive directive);

  // The most verbose level `target` may write, Off when no directive covers it.
  Level level_for(std::string_view target) const;
  // Whether an event of `level` from `target` is written. Cheap enough to call before formatting.
  bool enabled(Level level, std::string_view target) const;

  // The directives, default first, then targets from longest to shortest.
  const std::vector<Directive>& directives() const { return directives_; }
  bool empty() const { return directives_.empty(); }

 private:
  std::vector<Directive> directives_;
  Level max_level_ = Level::Off;
};

// The filter the application runs with: `env_value` (the SPDLOG_LEVEL text, null when unset) parsed as a
// whole, or "info" when it is unset, empty, not UTF-8 or invalid; then each quieted target above set to WARN.
Filter standard_filter(const char* env_value);

}  // namespace orlix::log
