#include "orlix/core/lowercase.h"

#include <vector>

#include "unicode_case.h"
#include "orlix/core/utf8.h"

namespace orlix::text {
namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;
constexpr char32_t kCapitalIWithDot = 0x0130;
constexpr char32_t kCombiningDotAbove = 0x0307;

struct Decoded {
  char32_t cp;
  std::size_t begin;
  std::size_t end;
};

// Whether the first code point that is not case-ignorable, walking from `from` in steps of `step`, is cased.
bool cased_after_ignorables(const std::vector<Decoded>& cps, std::ptrdiff_t from, std::ptrdiff_t step) {
  for (std::ptrdiff_t i = from; i >= 0 && i < static_cast<std::ptrdiff_t>(cps.size()); i += step) {
    const char32_t cp = cps[static_cast<std::size_t>(i)].cp;
    // Invalid bytes end the search like the edge of the text.
    if (cp == utf8::kInvalid) return false;
    if (!is_case_ignorable(cp)) return is_cased(cp);
  }
  return false;
}

}  // namespace

std::string to_lowercase(std::string_view utf8) {
  std::vector<Decoded> cps;
  cps.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t begin = pos;
    const char32_t cp = utf8::next(utf8, pos);
    cps.push_back({cp, begin, pos});
  }

  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const Decoded& d = cps[i];
    if (d.cp == utf8::kInvalid) {
      // Invalid bytes are copied through unchanged.
      out.append(utf8.substr(d.begin, d.end - d.begin));
    } else if (d.cp == kCapitalIWithDot) {
      out += 'i';
      utf8::append(out, kCombiningDotAbove);
    } else if (d.cp == kCapitalSigma) {
      const auto at = static_cast<std::ptrdiff_t>(i);
      // A sigma is final when a cased letter precedes it and none follows, ignorable code points
      // aside: "ΟΔΟΣ" becomes "οδος", while a lone "Σ" becomes "σ".
      const bool ends_word = cased_after_ignorables(cps, at - 1, -1) && !cased_after_ignorables(cps, at + 1, 1);
      utf8::append(out, ends_word ? kFinalSigma : kSmallSigma);
    } else {
      utf8::append(out, simple_lowercase(d.cp));
    }
  }
  return out;
}

}  // namespace orlix::text
