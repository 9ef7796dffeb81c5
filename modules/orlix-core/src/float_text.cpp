// Float layout of the JSON writer. The digits come from std::to_chars, whose shortest scientific form is
// the shortest digit string that reads back to the same value at the argument's own width; only the
// placement of those digits (plain or scientific) is decided here.
#include <charconv>
#include <cmath>
#include <string>

#include "orlix/json/writer.h"

namespace orlix::json {
namespace {

// Decimal exponents written in plain notation; outside them the text switches to scientific.
constexpr int kF64PlainMin = -5;
constexpr int kF64PlainMax = 15;
constexpr int kF32PlainMin = -6;
constexpr int kF32PlainMax = 12;

template <class F>
void write_float(std::string& out, F v, int plain_min, int plain_max) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (v == 0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
    return;
  }

  // "-d.ddddde-xxx" is at most 24 characters for a double.
  char sci[40];
  const auto [sci_end, ec] = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  (void)ec;  // cannot fail: the buffer holds the longest possible form

  const char* p = sci;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[24];
  int n = 0;
  digits[n++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') digits[n++] = *p++;
  }
  ++p;  // 'e'
  const bool exponent_negative = *p++ == '-';
  int e = 0;
  while (p < sci_end) e = e * 10 + (*p++ - '0');
  if (exponent_negative) e = -e;

  char buf[64];
  char* o = buf;
  if (negative) *o++ = '-';
  if (e >= plain_min && e <= plain_max) {
    const int integer_digits = e + 1;
    if (integer_digits <= 0) {
      *o++ = '0';
      *o++ = '.';
      for (int i = 0; i < -integer_digits; ++i) *o++ = '0';
      for (int i = 0; i < n; ++i) *o++ = digits[i];
    } else if (integer_digits >= n) {
      for (int i = 0; i < n; ++i) *o++ = digits[i];
      for (int i = n; i < integer_digits; ++i) *o++ = '0';
      *o++ = '.';
      *o++ = '0';
    } else {
      for (int i = 0; i < integer_digits; ++i) *o++ = digits[i];
      *o++ = '.';
      for (int i = integer_digits; i < n; ++i) *o++ = digits[i];
    }
  } else {
    *o++ = digits[0];
    if (n > 1) {
      *o++ = '.';
      for (int i = 1; i < n; ++i) *o++ = digits[i];
    }
    *o++ = 'e';
    *o++ = e < 0 ? '-' : '+';
    o = std::to_chars(o, buf + sizeof buf, e < 0 ? -e : e).ptr;
  }
  out.append(buf, o);
}

}  // namespace

void write_f64(std::string& out, double v) { write_float(out, v, kF64PlainMin, kF64PlainMax); }

void write_f32(std::string& out, float v) { write_float(out, v, kF32PlainMin, kF32PlainMax); }

}  // namespace orlix::json
