/*
 * Parses a comma-separated list of log directives into a Filter and answers whether a level is
 * enabled for a target. Parsing hands each directive to add, which keeps the list sorted and the
 * highest level cached; enabled consults that cache first and then level_for, which takes the
 * first covering directive. standard_filter starts from an environment value and then sets a fixed
 * group of targets to Warn.
 */
#include "orlix/core/log_filter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "orlix/core/ascii_case.h"
#include "orlix/core/utf8.h"

namespace orlix::log {
namespace {

std::optional<Level> parse_level(std::string_view text) {
  static constexpr std::array<Level, 6> kLevels = {Level::Off,   Level::Error, Level::Warn,
                                                   Level::Info,  Level::Debug, Level::Trace};
  for (Level level : kLevels) {
    const std::string_view name = to_string(level);
    if (text::equals_ignoring_ascii_case(text, name)) {
      return level;
    }
  }
  return std::nullopt;
}

bool is_target(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-';
  });
}

// "debug" sets the default level under an empty target, "app" alone means Trace for app, and
// "app=warn" gives both parts. The level is tried first, so a bare word that names a level is
// never taken as a target.
std::optional<Directive> parse_directive(std::string_view text) {
  if (auto level = parse_level(text)) return Directive{"", *level};
  const auto eq = text.find('=');
  if (eq == std::string_view::npos) {
    if (!is_target(text)) return std::nullopt;
    return Directive{std::string(text), Level::Trace};
  }
  const auto target = text.substr(0, eq);
  const auto level = parse_level(text.substr(eq + 1));
  if (!is_target(target) || !level) return std::nullopt;
  return Directive{std::string(target), *level};
}

// `target` is `prefix` itself or a module below it.
bool covers(std::string_view prefix, std::string_view target) {
  if (target.substr(0, prefix.size()) != prefix) return false;
  // For the prefix "app" this accepts "app" and "app::db" but not "apple", where "::" does not
  // follow.
  return target.size() == prefix.size() || target.substr(prefix.size(), 2) == "::";
}

}  // namespace

const char* to_string(Level level) {
  switch (level) {
    case Level::Off: return "off";
    case Level::Error: return "error";
    case Level::Warn: return "warn";
    case Level::Info: return "info";
    case Level::Debug: return "debug";
    case Level::Trace: return "trace";
  }
  return "off";
}

Result<Filter> Filter::parse(std::string_view text) {
  if (!text::utf8::is_valid(text)) return error::Error::parse("log filter is not valid UTF-8");
  Filter filter;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const auto piece = text.substr(0, comma);
    // An empty view ends the loop after the last piece; empty pieces, as in "info,,app=debug", are
    // passed over.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (piece.empty()) continue;
    auto directive = parse_directive(piece);
    if (!directive) return error::Error::parse(fmt::format("invalid log directive `{}`", piece));
    filter.add(std::move(*directive));
  }
  return filter;
}

void Filter::add(Directive directive) {
  // One directive is kept per target, so a later one replaces an earlier one.
  std::erase_if(directives_, [&](const Directive& d) { return d.target == directive.target; });
  directives_.push_back(std::move(directive));
  // Default first, then longest target first, so that the first covering directive is the most specific.
  std::stable_sort(directives_.begin(), directives_.end(), [](const Directive& a, const Directive& b) {
    if (a.target.empty() != b.target.empty()) return a.target.empty();
    return a.target.size() > b.target.size();
  });
  // Recomputed from the whole list because the directive just erased may have held the highest
  // level.
  max_level_ = Level::Off;
  for (const auto& d : directives_) max_level_ = std::max(max_level_, d.level);
}

Level Filter::level_for(std::string_view target) const {
  for (const auto& d : directives_) {
    // The default is skipped here and used below only when no named target covers this one.
    if (!d.target.empty() && covers(d.target, target)) return d.level;
  }
  if (!directives_.empty() && directives_.front().target.empty()) return directives_.front().level;
  return Level::Off;
}

bool Filter::enabled(Level level, std::string_view target) const {
  // Refuses without searching the list when no directive could let the level through.
  if (level == Level::Off || level > max_level_) return false;
  return level <= level_for(target);
}

Filter standard_filter(const char* env_value) {
  // Unset, unparsable and empty values (e.g. `SPDLOG_LEVEL=`) all mean "info": an empty filter would
  // otherwise silence the whole application.
  Filter filter;
  if (env_value != nullptr) {
    if (auto parsed = Filter::parse(env_value); parsed && !parsed->empty()) filter = std::move(*parsed);
  }
  if (filter.empty()) filter.add({"", Level::Info});
  for (std::string_view target :
       {kSqlTarget, kSqlQueryTarget, kMigratorTarget, kGladiaTarget, kHttpClientTarget, kHttpProtocolTarget}) {
    // Added after the environment's directives, so Warn replaces one given for exactly this
    // target, while one for a longer target below it still comes first in level_for.
    filter.add({std::string(target), Level::Warn});
  }
  return filter;
}

}  // namespace orlix::log
