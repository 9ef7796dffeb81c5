// The only file that includes Oniguruma: its header clashes with the C library's <regex.h>, which GoogleTest
// and others pull in.
#include "orlix/core/regex.h"

#include <oniguruma.h>

#include <map>
#include <mutex>
#include <stdexcept>

#include "orlix/core/utf8.h"

namespace orlix::text {
namespace {

const UChar* bytes(std::string_view s) { return reinterpret_cast<const UChar*>(s.data()); }

void initialise_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    onig_initialize(encodings, 1);
  });
}

struct RegionDeleter {
  void operator()(OnigRegion* r) const { onig_region_free(r, 1); }
};

}  // namespace

struct Regex::Compiled {
  regex_t* regex = nullptr;
  std::string pattern;
  std::map<std::string, std::size_t, std::less<>> names;
  ~Compiled() {
    if (regex) onig_free(regex);
  }
};

Result<Regex> Regex::compile(std::string_view pattern) {
  initialise_once();
  if (!utf8::is_valid(pattern)) return error::Error::validation("Invalid regular expression: not UTF-8");
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern = std::string(pattern);
  OnigErrorInfo info{};
  const int rc = onig_new(&compiled->regex, bytes(pattern), bytes(pattern) + pattern.size(), ONIG_OPTION_CAPTURE_GROUP,
                          ONIG_ENCODING_UTF8, ONIG_SYNTAX_PYTHON, &info);
  if (rc != ONIG_NORMAL) {
    compiled->regex = nullptr;
    UChar message[ONIG_MAX_ERROR_MESSAGE_LEN];
    onig_error_code_to_str(message, rc, &info);
    return error::Error::validation("Invalid regular expression " + std::string(pattern) + ": " +
                                    reinterpret_cast<const char*>(message));
  }
  onig_foreach_name(
      compiled->regex,
      [](const UChar* name, const UChar* name_end, int count, int* groups, regex_t*, void* arg) -> int {
        auto& names = *static_cast<std::map<std::string, std::size_t, std::less<>>*>(arg);
        // A name used twice refers to its last group, as a backreference by name does.
        if (count > 0) names[std::string(reinterpret_cast<const char*>(name), name_end - name)] = groups[count - 1];
        return 0;
      },
      &compiled->names);
  return Regex(std::move(compiled));
}

const std::string& Regex::pattern() const { return compiled_->pattern; }

std::optional<std::size_t> Regex::group_index(std::string_view name) const {
  auto it = compiled_->names.find(name);
  if (it == compiled_->names.end()) return std::nullopt;
  return it->second;
}

std::optional<RegexMatch> Regex::search(std::string_view text, std::size_t from) const {
  if (from > text.size() || !utf8::is_valid(text)) return std::nullopt;
  std::unique_ptr<OnigRegion, RegionDeleter> region(onig_region_new());
  const UChar* start = bytes(text);
  const UChar* end = start + text.size();
  const int rc = onig_search(compiled_->regex, start, end, start + from, end, region.get(), ONIG_OPTION_NONE);
  if (rc < 0) return std::nullopt;  // ONIG_MISMATCH, or a match-time limit: neither is a match
  RegexMatch match(text, *this);
  match.spans_.resize(static_cast<std::size_t>(region->num_regs));
  for (int i = 0; i < region->num_regs; ++i) {
    if (region->beg[i] == ONIG_REGION_NOTPOS) continue;
    match.spans_[i] = {static_cast<std::size_t>(region->beg[i]), static_cast<std::size_t>(region->end[i]), true};
  }
  return match;
}

bool Regex::full_match(std::string_view text) const {
  if (!utf8::is_valid(text)) return false;
  const UChar* start = bytes(text);
  const UChar* end = start + text.size();
  return onig_match(compiled_->regex, start, end, start, nullptr, ONIG_OPTION_NONE) ==
         static_cast<int>(text.size());
}

std::vector<RegexMatch> Regex::find_all(std::string_view text) const {
  std::vector<RegexMatch> matches;
  std::size_t from = 0;
  while (from <= text.size()) {
    auto m = search(text, from);
    if (!m) break;
    from = m->end();
    if (m->end() == m->begin()) {
      if (from == text.size()) {
        matches.push_back(std::move(*m));
        break;
      }
      std::size_t next = from;
      utf8::next(text, next);
      from = next;
    }
    matches.push_back(std::move(*m));
  }
  return matches;
}

std::string Regex::replace_all(std::string_view text,
                               const std::function<std::string(const RegexMatch&)>& replacement) const {
  std::string out;
  std::size_t copied = 0;
  for (const auto& m : find_all(text)) {
    out.append(text.substr(copied, m.begin() - copied));
    out += replacement(m);
    copied = m.end();
  }
  out.append(text.substr(copied));
  return out;
}

std::string Regex::replace_all(std::string_view text, std::string_view literal) const {
  return replace_all(text, [&](const RegexMatch&) { return std::string(literal); });
}

std::optional<std::string_view> RegexMatch::group(std::size_t index) const {
  if (index >= spans_.size() || !spans_[index].matched) return std::nullopt;
  return subject_.substr(spans_[index].begin, spans_[index].end - spans_[index].begin);
}

std::optional<std::string_view> RegexMatch::group(std::string_view name) const {
  auto index = regex_.group_index(name);
  if (!index) throw std::out_of_range("no group named " + std::string(name));
  return group(*index);
}

}  // namespace orlix::text
