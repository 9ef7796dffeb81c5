/*
 * Scores how alike two texts are by decoding both to code points, computing their Jaro similarity
 * and adding a bonus for a shared beginning. Decoding first makes an accented letter count as one
 * character, not as several bytes.
 */
#include "jaro_winkler.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "orlix/core/utf8.h"

namespace orlix::fitness {
namespace {

// Code points; an invalid byte becomes a value no code point has, distinct per byte value.
std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t begin = pos;
    const char32_t c = text::utf8::next(s, pos);
    out.push_back(c == text::utf8::kInvalid ? 0x110000 + static_cast<unsigned char>(s[begin]) : c);
  }
  return out;
}

double jaro(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  const std::size_t window = std::max(a.size(), b.size()) / 2;
  // With one code point on each side the window is 0, and subtracting 1 from the unsigned value
  // would wrap; `lo` is guarded for the same reason.
  const std::size_t range = window > 0 ? window - 1 : 0;

  std::vector<bool> a_matched(a.size()), b_matched(b.size());
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t lo = i > range ? i - range : 0;
    const std::size_t hi = std::min(b.size(), i + range + 1);
    for (std::size_t j = lo; j < hi; ++j) {
      if (!b_matched[j] && a[i] == b[j]) {
        a_matched[i] = b_matched[j] = true;
        ++matches;
        break;
      }
    }
  }
  if (matches == 0) return 0.0;

  std::size_t half_transpositions = 0;
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Both sides have the same number of matched characters, so `j` finds a partner for each one
    // and stays inside `b`.
    if (!a_matched[i]) continue;
    while (!b_matched[j]) ++j;
    if (a[i] != b[j]) ++half_transpositions;
    ++j;
  }
  // A swapped pair is counted at both its places: "martha" and "marhta" differ at two, which makes
  // one transposition.
  const std::size_t transpositions = half_transpositions / 2;
  const double m = static_cast<double>(matches);
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
          static_cast<double>(matches - transpositions) / m) /
         3.0;
}

}  // namespace

double jaro_winkler(std::string_view a, std::string_view b) {
  const std::vector<char32_t> x = code_points(a);
  const std::vector<char32_t> y = code_points(b);
  const double similarity = jaro(x, y);
  if (similarity <= 0.7) return similarity;
  std::size_t prefix = 0;
  while (prefix < 4 && prefix < x.size() && prefix < y.size() && x[prefix] == y[prefix]) ++prefix;
  return similarity + 0.1 * static_cast<double>(prefix) * (1.0 - similarity);
}

}  // namespace orlix::fitness
