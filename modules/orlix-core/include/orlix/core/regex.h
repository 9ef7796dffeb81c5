// Regular expressions over UTF-8 text, in Python's syntax: `(?P<name>…)` groups, inline flags such as `(?i)`,
// `^`/`$` at the ends of the text unless `(?m)`, `\Z` for the very end. `\d`, `\w`, `\s`, `\b` and case-folding
// follow Unicode ('٣' is a digit, 'É' folds to 'é'). Compile a fixed pattern once and keep it: a Regex is
// immutable, cheap to copy and safe to search from several threads at once.
//   static const auto sets = text::Regex::compile(R"((?P<sets>\d+)\s*x\s*(?P<reps>\d+))").value();
//   if (auto m = sets.search(line)) use(m->group("sets"), m->group("reps"));
// Positions are byte offsets into the searched text; a match's views point into that text.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orlix/core/result.h"

namespace orlix::text {

class RegexMatch;

class Regex {
 public:
  // Compiles `pattern`; a pattern the syntax refuses is a Validation error naming it and the reason.
  static Result<Regex> compile(std::string_view pattern);

  // The first match starting at or after byte `from`. Text that is not valid UTF-8 never matches.
  std::optional<RegexMatch> search(std::string_view text, std::size_t from = 0) const;
  // Whether the whole text matches.
  bool full_match(std::string_view text) const;
  // Every non-overlapping match, left to right (an empty match moves on by one character).
  std::vector<RegexMatch> find_all(std::string_view text) const;
  // The text with every match replaced by what `replacement` returns for it.
  std::string replace_all(std::string_view text,
                          const std::function<std::string(const RegexMatch&)>& replacement) const;
  std::string replace_all(std::string_view text, std::string_view literal) const;

  const std::string& pattern() const;
  // The group number of `name`, or nothing when the pattern has no such group.
  std::optional<std::size_t> group_index(std::string_view name) const;

 private:
  struct Compiled;
  explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

// One match: group 0 is the whole match; a group that took no part in it is absent.
class RegexMatch {
 public:
  std::size_t begin() const { return spans_[0].begin; }
  std::size_t end() const { return spans_[0].end; }
  std::string_view text() const { return *group(0); }
  std::size_t group_count() const { return spans_.size(); }  // groups, the whole match included

  std::optional<std::string_view> group(std::size_t index) const;
  // The named group's text. Asking for a name the pattern does not define is a programming error
  // (std::out_of_range).
  std::optional<std::string_view> group(std::string_view name) const;

 private:
  friend class Regex;
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool matched = false;
  };
  RegexMatch(std::string_view subject, Regex regex) : subject_(subject), regex_(std::move(regex)) {}

  std::string_view subject_;
  Regex regex_;  // keeps the names alive however long the match is kept
  std::vector<Span> spans_;
};

}  // namespace orlix::text
