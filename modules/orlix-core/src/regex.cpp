// The only file that includes Oniguruma: its header clashes with the C library's <regex.h>, which GoogleTest
// and others pull in.
//
// The library is loaded privately (dlopen with RTLD_LOCAL) rather than linked: it also exports the POSIX
// names regcomp and regexec, which, linked into the process, would take the C library's place for every other
// library too (the GL driver under GTK reads its configuration with them, and hangs on the mix).
#include "orlix/core/regex.h"

#include <oniguruma.h>

#include <map>
#include <mutex>
#include <stdexcept>

#include "orlix/core/shared_library.h"
#include "orlix/core/utf8.h"

namespace orlix::text {
namespace {

// Oniguruma takes unsigned bytes as begin and end pointers, so the text needs no terminating NUL.
const UChar* bytes(std::string_view s) { return reinterpret_cast<const UChar*>(s.data()); }

// The entry points we use, resolved once from the privately loaded library.
struct Oniguruma {
  decltype(&::onig_initialize) initialize = nullptr;
  decltype(&::onig_new) compile = nullptr;
  decltype(&::onig_free) free = nullptr;
  decltype(&::onig_search) search = nullptr;
  decltype(&::onig_match) match = nullptr;
  decltype(&::onig_region_new) region_new = nullptr;
  decltype(&::onig_region_free) region_free = nullptr;
  decltype(&::onig_error_code_to_str) error_text = nullptr;
  decltype(&::onig_foreach_name) foreach_name = nullptr;
  // This and the syntax below are data symbols: what gets resolved is the address of the library's
  // own object, not a function.
  OnigEncoding utf8 = nullptr;
  OnigSyntaxType* python = nullptr;
  std::string load_error;  // empty once loaded
};

// Returns a table whose load_error is set when the library cannot be opened or a symbol is
// missing. It does not throw, so the failure surfaces later as an ordinary error from
// Regex::compile.
Oniguruma load() {
  Oniguruma onig;
  auto library = SharedLibrary::open(ORLIX_ONIGURUMA_LIBRARY);
  if (!library) {
    onig.load_error = library.error();
    return onig;
  }
  const bool complete = library->resolve("onig_initialize", onig.initialize) &&
                        library->resolve("onig_new", onig.compile) && library->resolve("onig_free", onig.free) &&
                        library->resolve("onig_search", onig.search) && library->resolve("onig_match", onig.match) &&
                        library->resolve("onig_region_new", onig.region_new) &&
                        library->resolve("onig_region_free", onig.region_free) &&
                        library->resolve("onig_error_code_to_str", onig.error_text) &&
                        library->resolve("onig_foreach_name", onig.foreach_name) &&
                        library->resolve("OnigEncodingUTF8", onig.utf8) &&
                        library->resolve("OnigSyntaxPython", onig.python);
  if (!complete) {
    onig.load_error = "missing entry points in " ORLIX_ONIGURUMA_LIBRARY;
    return onig;
  }
  OnigEncoding encodings[] = {onig.utf8};
  // The library has to be initialised with the encodings in use before the first pattern is
  // compiled, so it happens here, before the table is handed out.
  onig.initialize(encodings, 1);
  return onig;
}

const Oniguruma& oniguruma() {
  // A function-local static is initialised once even when several threads arrive together, so the
  // load is attempted a single time and its outcome, failure included, stays for the life of the
  // process.
  static const Oniguruma onig = load();
  return onig;
}

struct RegionDeleter {
  // The second argument asks for the region itself to be freed along with its arrays.
  void operator()(OnigRegion* r) const { oniguruma().region_free(r, 1); }
};

}  // namespace

struct Regex::Compiled {
  // Owned by this struct and freed in the destructor; null means there is nothing to free.
  regex_t* regex = nullptr;
  std::string pattern;
  std::map<std::string, std::size_t, std::less<>> names;
  ~Compiled() {
    if (regex) oniguruma().free(regex);
  }
};

// The one place that checks load_error. The other methods use the function table directly, because
// the compiled pattern they work on exists only after this check has passed.
Result<Regex> Regex::compile(std::string_view pattern) {
  const Oniguruma& onig = oniguruma();
  if (!onig.load_error.empty()) {
    return error::Error::configuration("Regular expressions are unavailable: " + onig.load_error);
  }
  if (!utf8::is_valid(pattern)) return error::Error::validation("Invalid regular expression: not UTF-8");
  auto compiled = std::make_shared<Compiled>();
  compiled->pattern = std::string(pattern);
  OnigErrorInfo info{};
  // ONIG_OPTION_CAPTURE_GROUP keeps plain parentheses capturing even when the pattern also has
  // named groups, so numbered access does not change once a name is added.
  const int rc = onig.compile(&compiled->regex, bytes(pattern), bytes(pattern) + pattern.size(),
                              ONIG_OPTION_CAPTURE_GROUP, onig.utf8, onig.python, &info);
  if (rc != ONIG_NORMAL) {
    // Cleared so that the destructor does not pass a failed pattern to the library's free
    // function.
    compiled->regex = nullptr;
    UChar message[ONIG_MAX_ERROR_MESSAGE_LEN];
    onig.error_text(message, rc, &info);
    return error::Error::validation("Invalid regular expression " + std::string(pattern) + ": " +
                                    reinterpret_cast<const char*>(message));
  }
  onig.foreach_name(
      compiled->regex,
      [](const UChar* name, const UChar* name_end, int count, int* groups, regex_t*, void* arg) -> int {
        // The lambda has to convert to a C function pointer and so can capture nothing; the map
        // arrives through the last argument.
        auto& names = *static_cast<std::map<std::string, std::size_t, std::less<>>*>(arg);
        // A name used twice refers to its last group, as a backreference by name does.
        if (count > 0) names[std::string(reinterpret_cast<const char*>(name), name_end - name)] = groups[count - 1];
        // Zero tells the library to go on to the next name.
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

// Finds the first match that starts at byte offset `from` or later. An offset past the end, or
// text that is not valid UTF-8, gives no match rather than an error.
std::optional<RegexMatch> Regex::search(std::string_view text, std::size_t from) const {
  if (from > text.size() || !utf8::is_valid(text)) return std::nullopt;
  std::unique_ptr<OnigRegion, RegionDeleter> region(oniguruma().region_new());
  const UChar* start = bytes(text);
  const UChar* end = start + text.size();
  // The subject still begins at `start`, with only the search range moved forward, so look-behind
  // and anchors see the text before `from`.
  const int rc = oniguruma().search(compiled_->regex, start, end, start + from, end, region.get(), ONIG_OPTION_NONE);
  if (rc < 0) return std::nullopt;  // ONIG_MISMATCH, or a match-time limit: neither is a match
  RegexMatch match(text, *this);
  match.spans_.resize(static_cast<std::size_t>(region->num_regs));
  for (int i = 0; i < region->num_regs; ++i) {
    // A group that took no part in the match is not marked as matched, which group() reports as
    // nullopt; an empty but matched group yields an empty view instead.
    if (region->beg[i] == ONIG_REGION_NOTPOS) continue;
    match.spans_[i] = {static_cast<std::size_t>(region->beg[i]), static_cast<std::size_t>(region->end[i]), true};
  }
  return match;
}

bool Regex::full_match(std::string_view text) const {
  if (!utf8::is_valid(text)) return false;
  const UChar* start = bytes(text);
  const UChar* end = start + text.size();
  // The match is tried at the first byte only and its length in bytes is returned, so it must
  // equal the text's size; the negative codes for a mismatch or an error never do.
  return oniguruma().match(compiled_->regex, start, end, start, nullptr, ONIG_OPTION_NONE) ==
         static_cast<int>(text.size());
}

// Collects matches from left to right without overlap. The pattern a* on "ab" gives "a", then an
// empty match at 1 and another at 2.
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
      // After an empty match the next search starts one code point further on. Without this step
      // the same match would be found for ever, and a step of one byte could land inside a
      // character.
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
    // Matches come in ascending order, so the gap since the last one is never negative. Replacing
    // x* by "-" in "ab" gives "-a-b-".
    out.append(text.substr(copied, m.begin() - copied));
    out += replacement(m);
    copied = m.end();
  }
  // The rest after the last match; with no match at all this is the whole text.
  out.append(text.substr(copied));
  return out;
}

std::string Regex::replace_all(std::string_view text, std::string_view literal) const {
  // The literal is inserted as it stands: group references in it are not expanded.
  return replace_all(text, [&](const RegexMatch&) { return std::string(literal); });
}

std::optional<std::string_view> RegexMatch::group(std::size_t index) const {
  if (index >= spans_.size() || !spans_[index].matched) return std::nullopt;
  return subject_.substr(spans_[index].begin, spans_[index].end - spans_[index].begin);
}

std::optional<std::string_view> RegexMatch::group(std::string_view name) const {
  auto index = regex_.group_index(name);
  // An unknown name throws, while a known group that did not take part returns nullopt, so the two
  // cases stay apart.
  if (!index) throw std::out_of_range("no group named " + std::string(name));
  return group(*index);
}

}  // namespace orlix::text
