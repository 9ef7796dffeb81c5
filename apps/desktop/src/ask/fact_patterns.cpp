/*
 * Runs three compiled patterns over the question and turns each usable match into a subject and a
 * predicate. The patterns are compiled on first use and shared by later calls. `is_record` decides
 * whether the captured text is a single word that gets " pr" appended or a name whose end is
 * trimmed first.
 */
#include "ask/fact_patterns.h"

#include <optional>

#include "orlix/core/log.h"
#include "orlix/core/lowercase.h"
#include "orlix/core/regex.h"
#include "orlix/core/white_space.h"

namespace orlix::ask {
namespace {

constexpr std::string_view kFactPatternsLogTarget = "orlix_desktop::commands::qa";

// The greedy gaps make the last "at"/"au"/"pour" of the line the one whose word is captured.
constexpr std::string_view kRecordPattern =
    R"((?i)(?:what['’]?s?|quel(?:le)?).*(?:pr|record).*(?:at|au|pour)\s+(?P<word>[\w-]+))";
// The lazy gap ends at the first status phrase, so a second one later in the line becomes part of
// the name.
constexpr std::string_view kWhereStatusPattern =
    R"((?i)(?:where|où).*?(?:on en est|en est|status)\s*(?:(?:sur|de|du|la|le)\b)?\s*(?P<name>.*))";
// The \b keeps the optional small word from eating the start of a name: "status demo" yields
// "demo", not "mo".
constexpr std::string_view kStatusPattern =
    R"((?i)(?:status|avancement)\s*(?:(?:sur|de|du|la|le)\b)?\s*(?P<name>.*))";

struct FactPattern {
  std::optional<text::Regex> regex;
  std::string_view group;
  bool is_record;
};

std::optional<text::Regex> compile(std::string_view pattern) {
  auto regex = text::Regex::compile(pattern);
  if (!regex) {
    log::warn(kFactPatternsLogTarget, "Ask fact pattern skipped: {}", regex.error().to_string());
    return std::nullopt;
  }
  return std::move(*regex);
}

const std::vector<FactPattern>& patterns() {
  // A function-local static is initialised once even with concurrent callers, so a pattern that
  // fails is also logged once.
  static const std::vector<FactPattern> compiled = {
      {compile(kRecordPattern), "word", true},
      {compile(kWhereStatusPattern), "name", false},
      {compile(kStatusPattern), "name", false},
  };
  return compiled;
}

// The name without trailing white space, "?", "!" and ".".
std::string_view trim_name_end(std::string_view name) {
  for (;;) {
    const std::string_view trimmed = text::trim_white_space(name);
    // One mark goes per round: "alpha ? !" loses "!", then the space and "?", then the last space.
    if (trimmed.empty() || (trimmed.back() != '?' && trimmed.back() != '!' && trimmed.back() != '.')) return trimmed;
    name = trimmed.substr(0, trimmed.size() - 1);
  }
}

}  // namespace

std::vector<FactQuery> fact_queries(std::string_view question) {
  std::vector<FactQuery> queries;
  for (const FactPattern& pattern : patterns()) {
    if (!pattern.regex) continue;
    const auto match = pattern.regex->search(question);
    if (!match) continue;
    const std::optional<std::string_view> captured = match->group(pattern.group);
    if (!captured) continue;
    if (pattern.is_record) {
      queries.push_back({text::to_lowercase(*captured) + " pr", "is"});
      continue;
    }
    const std::string_view name = trim_name_end(*captured);
    if (name.empty()) continue;
    queries.push_back({text::to_lowercase(name), "status"});
  }
  return queries;
}

}  // namespace orlix::ask
