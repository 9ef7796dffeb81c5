/*
 * Reads JSON from a byte buffer in one forward pass, with index_ as the next unread byte. Callers
 * pull typed values: begin_ methods open a container, next_element or next_key steps through it,
 * and end_ methods close it. Each reading method returns false once it fails, and the first
 * failure is kept with its line and column. Values nobody wants go through a separate skipping
 * path that stores nothing, while parse_any builds a generic Value from the same parts.
 */
#include "text_reader.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "orlix/core/utf8.h"
#include "orlix/json/read_errors.h"

namespace orlix::json {
namespace {

constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kExpectedValue = "expected value";
constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr const char* kExpectedColon = "expected `:`";
constexpr const char* kExpectedIdent = "expected ident";
constexpr const char* kKeyMustBeString = "key must be a string";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kNumberOutOfRange = "number out of range";
constexpr const char* kInvalidEscape = "invalid escape";
constexpr const char* kInvalidCodePoint = "invalid unicode code point";
constexpr const char* kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr const char* kEndOfHexEscape = "unexpected end of hex escape";
constexpr const char* kTrailingComma = "trailing comma";
constexpr const char* kTrailingCharacters = "trailing characters";
constexpr const char* kRecursionLimit = "recursion limit exceeded";

// Takes an int because peek() and next() can return kEof as well as a byte.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Bytes that end a run of plain string content.
bool ends_plain_run(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a number that failed to convert as out of range is too large (rather than too small) for a double:
// the power of ten of its first significant digit is not negative.
bool overflows(std::string_view number) {
  // In "123e400" the first significant digit stands for 10^2, and 2 + 400 is not negative, so the
  // number is too large. In "0.001e-400" it stands for 10^-3, and -403 means too small.
  std::size_t i = number.front() == '-' ? 1 : 0;
  long long leading = -1;
  bool found = false;
  long long int_digits = 0;
  while (i < number.size() && is_digit(number[i])) {
    // Leading zeros are not counted; from the first other digit on, each digit counts, zeros
    // included.
    if (found || number[i] != '0') {
      found = true;
      ++int_digits;
    }
    ++i;
  }
  if (found) {
    leading = int_digits - 1;
  } else if (i < number.size() && number[i] == '.') {
    ++i;
    long long zeros = 0;
    while (i < number.size() && number[i] == '0') {
      ++zeros;
      ++i;
    }
    leading = -(zeros + 1);
  }
  while (i < number.size() && number[i] != 'e' && number[i] != 'E') ++i;
  long long exponent = 0;
  if (i < number.size()) {
    ++i;
    bool negative = false;
    if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
    for (; i < number.size(); ++i) {
      exponent = exponent * 10 + (number[i] - '0');
      // The cap also keeps the running exponent from overflowing on a very long digit string.
      if (exponent > (1LL << 40)) break;  // far beyond any double; digits past this point cannot matter
    }
    if (negative) exponent = -exponent;
  }
  return leading + exponent >= 0;
}

}  // namespace

// ---- positions and failures

std::pair<std::size_t, std::size_t> TextReader::position_of(std::size_t index) const {
  // Lines count from 1, and the column is the number of bytes, not characters, between the line's
  // start and `index`. With `index` just past a byte, the result is that byte's position counted
  // from 1.
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (in_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return {line, index - line_start};
}

bool TextReader::syntax_error(const char* message) {
  auto [line, column] = position_of(index_);
  return set_error({message, line, column});
}

bool TextReader::peek_syntax_error(const char* message) {
  // Blames the byte that was looked at but not consumed; at the end of the input there is none, so
  // the position stops at the last byte.
  auto [line, column] = position_of(std::min(in_.size(), index_ + 1));
  return set_error({message, line, column});
}

int TextReader::skip_whitespace() {
  for (;;) {
    const int c = peek();
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      eat();
    } else {
      return c;
    }
  }
}

// Called when the next value is not of the wanted type. A scalar is read to its end, so the
// message can show it and a syntax error inside it takes precedence over the type error; for a
// container only its kind is named.
bool TextReader::peek_invalid_type(std::string_view expected) {
  switch (peek()) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      return fail_value(errors::invalid_type(Unexpected::null(), expected));
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      return fail_value(errors::invalid_type(Unexpected::boolean(true), expected));
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      return fail_value(errors::invalid_type(Unexpected::boolean(false), expected));
    case '-':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
      Number n;
      if (!parse_number(n)) return false;
      switch (n.kind) {
        case Number::Kind::Unsigned:
          return fail_value(errors::invalid_type(Unexpected::unsigned_integer(n.unsigned_value), expected));
        case Number::Kind::Signed:
          return fail_value(errors::invalid_type(Unexpected::signed_integer(n.signed_value), expected));
        case Number::Kind::Float:
          return fail_value(errors::invalid_type(Unexpected::floating(n.float_value), expected));
      }
      return false;
    }
    case '"': {
      eat();
      std::string text;
      if (!parse_str(text)) return false;
      return fail_value(errors::invalid_type(Unexpected::string(text), expected));
    }
    case '[':
      return fail_value(errors::invalid_type(Unexpected::sequence(), expected));
    case '{':
      return fail_value(errors::invalid_type(Unexpected::map(), expected));
    default:
      return peek_syntax_error(kExpectedValue);
  }
}

bool TextReader::enter() {
  // Nesting is bounded because parse_any calls itself for each level and would otherwise use up
  // the stack. A remaining depth of 1 makes the next opening fail.
  if (--remaining_depth_ == 0) return peek_syntax_error(kRecursionLimit);
  return true;
}

// ---- scalars

bool TextReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    const int c = next();
    if (c == kEof) return syntax_error(kEofValue);
    if (c != static_cast<unsigned char>(expected)) return syntax_error(kExpectedIdent);
  }
  return true;
}

// `expected` only supplies the wording of the error; whitespace before the value is skipped, and
// parse_str starts after the opening quote.
bool TextReader::read_string(std::string& out, std::string_view expected) {
  const int c = skip_whitespace();
  if (c == kEof) return peek_syntax_error(kEofValue);
  if (c != '"') return peek_invalid_type(expected);
  eat();
  return parse_str(out);
}

bool TextReader::read_bool(bool& out) {
  const int c = skip_whitespace();
  if (c == kEof) return peek_syntax_error(kEofValue);
  if (c == 't') {
    eat();
    // Set before the rest of the word is checked, so `out` means something only when true is
    // returned.
    out = true;
    return parse_ident("rue");
  }
  if (c == 'f') {
    eat();
    out = false;
    return parse_ident("alse");
  }
  return peek_invalid_type("a boolean");
}

bool TextReader::read_number(Number& out, std::string_view expected) {
  const int c = skip_whitespace();
  if (c == kEof) return peek_syntax_error(kEofValue);
  if (c == '-' || is_digit(c)) return parse_number(out);
  return peek_invalid_type(expected);
}

bool TextReader::read_null(bool& was_null) {
  was_null = false;
  // Anything other than n, the end of input included, is left unread and counts as success, so the
  // caller can go on to read the real value.
  if (skip_whitespace() != 'n') return true;
  eat();
  was_null = true;
  return parse_ident("ull");
}

bool TextReader::read_unit() {
  const int c = skip_whitespace();
  if (c == kEof) return peek_syntax_error(kEofValue);
  if (c != 'n') return peek_invalid_type("unit");
  eat();
  return parse_ident("ull");
}

// ---- numbers
// Integers are kept exactly while they fit 64 bits; everything else becomes a double read from the whole
// number text, correctly rounded. Syntax failures are placed as the byte-by-byte scan meets them.

bool TextReader::parse_number(Number& out) {
  // Remembered, sign included, so that finish_float can convert the complete number text.
  const std::size_t start = index_;
  const bool positive = peek() != '-';
  if (!positive) eat();
  return parse_integer(positive, start, out);
}

bool TextReader::parse_integer(bool positive, std::size_t start, Number& out) {
  const int c = next();
  if (c == kEof) return syntax_error(kEofValue);
  if (c == '0') {
    // JSON allows no digit after a leading zero, so "01" is refused at the 1.
    if (is_digit(peek())) return peek_syntax_error(kInvalidNumber);
    return parse_after_significand(positive, 0, start, out);
  }
  if (c < '1' || c > '9') return syntax_error(kInvalidNumber);
  std::uint64_t significand = static_cast<std::uint64_t>(c - '0');
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (;;) {
    const int d = peek();
    if (!is_digit(d)) return parse_after_significand(positive, significand, start, out);
    const auto digit = static_cast<std::uint64_t>(d - '0');
    // Tests before multiplying whether another digit still fits. After 1844674407370955161 a 5
    // gives the largest 64-bit value, while a 6 switches to parse_long_integer with that digit
    // still unread.
    if (significand > kMax / 10 || (significand == kMax / 10 && digit > kMax % 10)) {
      return parse_long_integer(positive, start, out);
    }
    eat();
    significand = significand * 10 + digit;
  }
}

bool TextReader::parse_after_significand(bool positive, std::uint64_t significand, std::size_t start, Number& out) {
  const int c = peek();
  if (c == '.') return parse_decimal(positive, significand != 0, start, out);
  if (c == 'e' || c == 'E') return parse_exponent(positive, significand != 0, start, out);
  if (positive) {
    out = Number{Number::Kind::Unsigned, significand, 0, 0};
    return true;
  }
  // -0 and magnitudes beyond the signed range are floats.
  const auto negated = static_cast<std::int64_t>(std::uint64_t{0} - significand);
  // The subtraction wraps modulo 2^64, so the sign shows whether the value fits.
  // 9223372036854775808 becomes the smallest int64 and stays Signed; 9223372036854775809 becomes a
  // positive number and is stored as a Float.
  if (negated >= 0) {
    out = Number{Number::Kind::Float, 0, 0, -static_cast<double>(significand)};
  } else {
    out = Number{Number::Kind::Signed, 0, negated, 0};
  }
  return true;
}

// Only scans past the remaining digits: the significand no longer fits, so the value will come
// from the text. It is certainly not zero, hence the `true` passed on below.
bool TextReader::parse_long_integer(bool positive, std::size_t start, Number& out) {
  for (;;) {
    const int c = peek();
    if (is_digit(c)) {
      eat();
    } else if (c == '.') {
      return parse_decimal(positive, true, start, out);
    } else if (c == 'e' || c == 'E') {
      return parse_exponent(positive, true, start, out);
    } else {
      return finish_float(positive, start, out);
    }
  }
}

bool TextReader::parse_decimal(bool positive, bool nonzero, std::size_t start, Number& out) {
  eat();  // '.'
  bool any_digit = false;
  while (is_digit(peek())) {
    // Carried along for parse_exponent, which has to tell 0.0 from 0.01 when the exponent is huge.
    nonzero = nonzero || peek() != '0';
    any_digit = true;
    eat();
  }
  // At least one digit must follow the point: "1." at the end of the input reports the end, "1.x"
  // an invalid number.
  if (!any_digit) return peek_syntax_error(peek() == kEof ? kEofValue : kInvalidNumber);
  const int c = peek();
  if (c == 'e' || c == 'E') return parse_exponent(positive, nonzero, start, out);
  return finish_float(positive, start, out);
}

bool TextReader::parse_exponent(bool positive, bool nonzero, std::size_t start, Number& out) {
  eat();  // 'e'
  bool positive_exponent = true;
  if (peek() == '+') {
    eat();
  } else if (peek() == '-') {
    eat();
    positive_exponent = false;
  }
  const int first = next();
  if (first == kEof) return syntax_error(kEofValue);
  if (!is_digit(first)) return syntax_error(kInvalidNumber);
  std::int32_t exponent = first - '0';
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  while (is_digit(peek())) {
    const int digit = peek() - '0';
    eat();
    if (exponent > kMax / 10 || (exponent == kMax / 10 && digit > kMax % 10)) {
      // An exponent beyond 32 bits: infinite unless the number is zero or the exponent negative.
      if (nonzero && positive_exponent) return syntax_error(kNumberOutOfRange);
      while (is_digit(peek())) eat();
      // 0e99999999999 and 1e-99999999999 both end here as zero with the sign kept. Their remaining
      // digits have been consumed, so reading continues after the number.
      out = Number{Number::Kind::Float, 0, 0, positive ? 0.0 : -0.0};
      return true;
    }
    // This value serves only the range check above; finish_float reads the exponent again from the
    // text.
    exponent = exponent * 10 + digit;
  }
  return finish_float(positive, start, out);
}

bool TextReader::finish_float(bool positive, std::size_t start, Number& out) {
  const std::string_view text = in_.substr(start, index_ - start);
  double value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars reports too large and too small alike and leaves `value` untouched. 1e400 is
    // therefore refused, while 1e-400 is rounded to zero and -1e-400 to negative zero.
    if (overflows(text)) return syntax_error(kNumberOutOfRange);
    value = positive ? 0.0 : -0.0;
  } else if (res.ec != std::errc()) {
    return syntax_error(kInvalidNumber);  // unreachable: the text was scanned as a JSON number
  }
  out = Number{Number::Kind::Float, 0, 0, value};
  return true;
}

// ---- strings

bool TextReader::parse_str(std::string& out) {
  // Expects the opening quote to be consumed already. Plain stretches are copied as whole runs,
  // and an escape ends one run and begins the next.
  out.clear();
  std::size_t start = index_;
  for (;;) {
    while (index_ < in_.size() && !ends_plain_run(static_cast<unsigned char>(in_[index_]))) ++index_;
    if (index_ == in_.size()) return syntax_error(kEofString);
    const char c = in_[index_];
    if (c == '"') {
      out.append(in_.substr(start, index_ - start));
      ++index_;
      // Checked once on the complete text rather than byte by byte; the closing quote has been
      // consumed, so an error is placed there.
      if (!text::utf8::is_valid(out)) return syntax_error(kInvalidCodePoint);
      return true;
    }
    if (c == '\\') {
      out.append(in_.substr(start, index_ - start));
      ++index_;
      if (!parse_escape(out)) return false;
      // The escape has already added its decoded form to `out`, so the next run starts after it.
      start = index_;
    } else {
      // Consumed first so that the error points at the control character itself.
      ++index_;
      return syntax_error(kControlCharacter);
    }
  }
}

bool TextReader::decode_hex_escape(std::uint16_t& out) {
  // Fewer than four bytes left means the string cannot be complete; index_ moves to the end so
  // that the error is placed there.
  if (index_ + 4 > in_.size()) {
    index_ = in_.size();
    return syntax_error(kEofString);
  }
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const int v = hex_value(static_cast<unsigned char>(in_[index_]));
    ++index_;
    if (v < 0) return syntax_error(kInvalidEscape);
    // Each digit shifts the value by four bits: 00e9 passes through 0, 0 and 0xe to 0xe9. Four
    // digits fill the 16 bits exactly.
    out = static_cast<std::uint16_t>((out << 4) + v);
  }
  return true;
}

// Decodes one escape whose backslash has been consumed, and appends the result to `out`.
bool TextReader::parse_escape(std::string& out) {
  const int c = next();
  switch (c) {
    case kEof: return syntax_error(kEofString);
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return syntax_error(kInvalidEscape);
  }
  std::uint16_t unit = 0;
  if (!decode_hex_escape(unit)) return false;
  // A trailing surrogate cannot come first, and encoding it alone would give invalid UTF-8.
  if (unit >= 0xDC00 && unit <= 0xDFFF) return syntax_error(kLoneSurrogate);
  if (unit < 0xD800 || unit > 0xDBFF) {
    text::utf8::append(out, unit);
    return true;
  }
  // A leading surrogate must be followed by the escape of a trailing one.
  for (const char expected : {'\\', 'u'}) {
    const int p = peek();
    if (p == kEof) return syntax_error(kEofString);
    eat();
    if (p != expected) return syntax_error(kEndOfHexEscape);
  }
  std::uint16_t trailing = 0;
  if (!decode_hex_escape(trailing)) return false;
  if (trailing < 0xDC00 || trailing > 0xDFFF) return syntax_error(kLoneSurrogate);
  // Each half carries ten bits: D83D and DE00 give 0x3D << 10 | 0x200, which is 0xF600, and adding
  // 0x10000 makes U+1F600.
  text::utf8::append(out, ((static_cast<char32_t>(unit) - 0xD800) << 10 | (trailing - 0xDC00u)) + 0x10000);
  return true;
}

// Refuses exactly what parse_str refuses, with the same text at the same place, without keeping the text: a
// document must not become acceptable because the string sits in a value that is skipped.
bool TextReader::ignore_str() {
  const std::size_t start = index_;
  for (;;) {
    while (index_ < in_.size() && !ends_plain_run(static_cast<unsigned char>(in_[index_]))) ++index_;
    if (index_ == in_.size()) return syntax_error(kEofString);
    const char c = in_[index_];
    if (c == '"') {
      // Escapes are ASCII and decode to whole characters, so the raw text is valid UTF-8 exactly when the
      // decoded text is.
      const std::string_view raw = in_.substr(start, index_ - start);
      ++index_;
      if (!text::utf8::is_valid(raw)) return syntax_error(kInvalidCodePoint);
      return true;
    }
    if (c != '\\') {
      ++index_;
      return syntax_error(kControlCharacter);
    }
    ++index_;
    if (!ignore_escape()) return false;
  }
}

bool TextReader::ignore_escape() {
  std::string decoded;  // at most four bytes: no allocation
  // Decoding through parse_escape keeps the accepted escapes and the errors the same for read and
  // skipped strings.
  return parse_escape(decoded);
}

// ---- skipping

bool TextReader::ignore_number() {
  // Any minus sign has been consumed by the caller, so a digit must come now. Only the grammar is
  // checked and nothing is converted: 1e999 passes here, while parse_number refuses it as out of
  // range.
  const int c = next();
  if (c == '0') {
    if (is_digit(peek())) return peek_syntax_error(kInvalidNumber);
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek())) eat();
  } else {
    return syntax_error(kInvalidNumber);
  }
  const int p = peek();
  if (p == '.') return ignore_fraction();
  if (p == 'e' || p == 'E') return ignore_exponent();
  return true;
}

bool TextReader::ignore_fraction() {
  eat();
  bool any_digit = false;
  while (is_digit(peek())) {
    eat();
    any_digit = true;
  }
  if (!any_digit) return peek_syntax_error(kInvalidNumber);
  const int p = peek();
  if (p == 'e' || p == 'E') return ignore_exponent();
  return true;
}

bool TextReader::ignore_exponent() {
  eat();
  if (peek() == '+' || peek() == '-') eat();
  if (!is_digit(next())) return syntax_error(kInvalidNumber);
  while (is_digit(peek())) eat();
  return true;
}

bool TextReader::skip_value() { return ignore_value_impl(); }

// Iterative, with an explicit stack of open brackets: an ignored value may nest beyond the depth limit.
bool TextReader::ignore_value_impl() {
  std::string open;  // enclosing '[' and '{', innermost last
  // The innermost container whose element or member value is about to be read, held apart from
  // `open`; 0 while there is none.
  char enclosing = 0;
  for (;;) {
    const int c = skip_whitespace();
    if (c == kEof) return peek_syntax_error(kEofValue);
    char frame = 0;
    switch (c) {
      case 'n': eat(); if (!parse_ident("ull")) return false; break;
      case 't': eat(); if (!parse_ident("rue")) return false; break;
      case 'f': eat(); if (!parse_ident("alse")) return false; break;
      case '-': eat(); if (!ignore_number()) return false; break;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        if (!ignore_number()) return false;
        break;
      case '"': eat(); if (!ignore_str()) return false; break;
      case '[':
      case '{':
        // The outer container goes on the stack before the new one becomes current, so it can be
        // resumed once the inner one closes.
        if (enclosing != 0) open += enclosing;
        enclosing = 0;
        eat();
        frame = static_cast<char>(c);
        break;
      default:
        return peek_syntax_error(kExpectedValue);
    }

    bool accept_comma = false;
    if (frame != 0) {
      // Nothing has been read in the new container yet, so a comma is not allowed, but an
      // immediate closing bracket is.
      accept_comma = false;
    } else if (enclosing != 0) {
      accept_comma = true;
      frame = enclosing;
      enclosing = 0;
    } else if (!open.empty()) {
      accept_comma = true;
      frame = open.back();
      open.pop_back();
    } else {
      return true;
    }

    // Consumes closing brackets until a comma or the start of a first element turns up. For
    // [1,[2]] the first ] closes the inner list and restores the outer frame, and the second finds
    // `open` empty and ends the value.
    for (;;) {
      const int p = skip_whitespace();
      if (p == ',' && accept_comma) {
        eat();
        break;
      }
      const bool closes = (p == ']' && frame == '[') || (p == '}' && frame == '{');
      if (!closes) {
        if (p == kEof) return peek_syntax_error(frame == '[' ? kEofList : kEofObject);
        if (accept_comma) return peek_syntax_error(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
        // The first element or key of a fresh container; it stays unread for the code below or the
        // next round.
        break;
      }
      eat();
      if (open.empty()) return true;
      frame = open.back();
      open.pop_back();
      // The container just closed was itself a value of the outer one, so a comma may follow.
      accept_comma = true;
    }

    // In an object the key and its colon are read here, leaving the next round to begin at the
    // member's value just as it does in an array.
    if (frame == '{') {
      const int k = skip_whitespace();
      if (k == kEof) return peek_syntax_error(kEofObject);
      if (k != '"') return peek_syntax_error(kKeyMustBeString);
      eat();
      if (!ignore_str()) return false;
      const int colon = skip_whitespace();
      if (colon == kEof) return peek_syntax_error(kEofObject);
      if (colon != ':') return peek_syntax_error(kExpectedColon);
      eat();
    }
    enclosing = frame;
  }
}

// ---- containers

bool TextReader::open() {
  // The depth is checked before the bracket is consumed. first_ gains one entry per open
  // container, which end_array or end_object removes, so those may be called only after a
  // successful begin.
  if (!enter()) return false;
  eat();
  first_.push_back(true);
  return true;
}

bool TextReader::begin_record(Shape& shape, std::string_view expected) {
  const int c = skip_whitespace();
  if (c == kEof) return peek_syntax_error(kEofValue);
  if (c == '[') {
    // Records may come as arrays or objects; the caller has to follow `shape` and finish with the
    // matching end method.
    shape = Shape::Array;
    return open();
  }
  if (c == '{') {
    shape = Shape::Object;
    return open();
  }
  return peek_invalid_type(expected);
}

bool TextReader::begin_object(std::string_view expected) {
  const int c = skip_whitespace();
  if (c == kEof) return peek_syntax_error(kEofValue);
  if (c != '{') return peek_invalid_type(expected);
  return open();
}

bool TextReader::begin_array(std::string_view expected) {
  const int c = skip_whitespace();
  if (c == kEof) return peek_syntax_error(kEofValue);
  if (c != '[') return peek_invalid_type(expected);
  return open();
}

bool TextReader::begin_variant_record(Shape& shape, std::string_view expected) {
  return begin_record(shape, expected);
}

// Success with `present` false means the list is over; the closing bracket stays unread for
// end_array. With `present` true the reader stands at the start of the element.
bool TextReader::next_element(bool& present) {
  present = false;
  int c = skip_whitespace();
  if (c == ']') return true;
  if (c == kEof) return peek_syntax_error(kEofList);
  // A comma is required before every element but the first. In "[,1]" the comma gets past this
  // point and is refused by whatever reads the element.
  if (c == ',' && !first_.back()) {
    eat();
    c = skip_whitespace();
  } else if (first_.back()) {
    first_.back() = false;
  } else {
    return peek_syntax_error(kExpectedListCommaOrEnd);
  }
  if (c == ']') return peek_syntax_error(kTrailingComma);
  if (c == kEof) return peek_syntax_error(kEofValue);
  present = true;
  return true;
}

// Works as next_element does, and also reads the key itself; the colon is left for
// begin_member_value.
bool TextReader::next_key(std::string& key, bool& present) {
  present = false;
  int c = skip_whitespace();
  if (c == '}') return true;
  if (c == kEof) return peek_syntax_error(kEofObject);
  if (c == ',' && !first_.back()) {
    eat();
    c = skip_whitespace();
  } else if (first_.back()) {
    first_.back() = false;
  } else {
    return peek_syntax_error(kExpectedObjectCommaOrEnd);
  }
  if (c == '"') {
    eat();
    // Set before the key is parsed, so the return value has to be checked before `present`.
    present = true;
    return parse_str(key);
  }
  if (c == '}') return peek_syntax_error(kTrailingComma);
  if (c == kEof) return peek_syntax_error(kEofValue);
  return peek_syntax_error(kKeyMustBeString);
}

bool TextReader::begin_member_value() {
  const int c = skip_whitespace();
  if (c == ':') {
    eat();
    return true;
  }
  return peek_syntax_error(c == kEof ? kEofObject : kExpectedColon);
}

bool TextReader::close_array_syntax() {
  const int c = skip_whitespace();
  if (c == ']') {
    eat();
    return true;
  }
  if (c == ',') {
    eat();
    // Reached when the caller stopped reading before the list ended: a comma directly before the
    // bracket is a trailing comma, anything else is surplus content.
    return peek_syntax_error(skip_whitespace() == ']' ? kTrailingComma : kTrailingCharacters);
  }
  return peek_syntax_error(c == kEof ? kEofList : kTrailingCharacters);
}

bool TextReader::close_object_syntax() {
  const int c = skip_whitespace();
  if (c == '}') {
    eat();
    return true;
  }
  if (c == ',') return peek_syntax_error(kTrailingComma);
  return peek_syntax_error(c == kEof ? kEofObject : kTrailingCharacters);
}

// The closing syntax is read even after a failure inside the container: where it stops is where a failure of
// the container as a whole (a missing field, say) is placed. Its own failure then counts for nothing.
bool TextReader::end_array() {
  leave();
  first_.pop_back();
  // The result can be dropped because set_error records a closing failure when nothing failed
  // earlier, and failed() then reports it.
  close_array_syntax();
  place_pending_error();
  return !failed();
}

bool TextReader::end_object() {
  leave();
  first_.pop_back();
  close_object_syntax();
  // A failure raised by fail_record has no position yet; it gets the place where the closing
  // syntax stopped.
  place_pending_error();
  return !failed();
}

// ---- enumerations

bool TextReader::begin_enum(std::string& name, bool& object_form) {
  const int c = skip_whitespace();
  if (c == '{') {
    if (!enter()) return false;
    eat();
    object_form = true;
    return read_string(name, "variant identifier");
  }
  if (c == '"') {
    object_form = false;
    eat();
    return parse_str(name);
  }
  return peek_syntax_error(c == kEof ? kEofValue : kExpectedValue);
}

bool TextReader::begin_payload() { return begin_member_value(); }

bool TextReader::end_enum() {
  leave();
  const int c = skip_whitespace();
  // Only a closing brace may follow the payload, so a second member is refused.
  if (c == '}') {
    eat();
    return true;
  }
  return syntax_error(c == kEof ? kEofObject : kExpectedValue);
}

// ---- free-form values

bool TextReader::read_any(Value& out) { return parse_any(out, RepeatedKeys::Refuse); }

bool TextReader::read_any_keeping_last(Value& out) { return parse_any(out, RepeatedKeys::KeepLast); }

// Builds the value recursively and passes `repeated` down, so the same rule for repeated keys
// holds at every depth.
bool TextReader::parse_any(Value& out, RepeatedKeys repeated) {
  const int c = skip_whitespace();
  switch (c) {
    case kEof:
      return peek_syntax_error(kEofValue);
    case 'n':
      eat();
      out = nullptr;
      return parse_ident("ull");
    case 't':
      eat();
      out = true;
      return parse_ident("rue");
    case 'f':
      eat();
      out = false;
      return parse_ident("alse");
    case '-':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9': {
      Number n;
      if (!parse_number(n)) return false;
      switch (n.kind) {
        case Number::Kind::Unsigned: out = n.unsigned_value; break;
        case Number::Kind::Signed: out = n.signed_value; break;
        case Number::Kind::Float: out = n.float_value; break;
      }
      return true;
    }
    case '"': {
      eat();
      std::string text;
      if (!parse_str(text)) return false;
      out = std::move(text);
      return true;
    }
    case '[': {
      if (!open()) return false;
      out = Value::array();
      for (;;) {
        bool present = false;
        // A failure also leaves through the break, so that end_array still takes the entry off
        // first_ and places a pending error.
        if (!next_element(present) || !present) break;
        Value element;
        if (!parse_any(element, repeated)) break;
        out.push_back(std::move(element));
      }
      return end_array();
    }
    case '{': {
      if (!open()) return false;
      out = Value::object();
      for (;;) {
        bool present = false;
        std::string key;
        if (!next_key(key, present) || !present) break;
        // A json::Value has room for one value per key: keeping the last would hide a repeated key from the
        // records later read from this value, so it is refused as a record refuses a field met twice, unless
        // the caller asked for the generic object's rule.
        if (repeated == RepeatedKeys::Refuse && out.contains(key)) {
          // Left without a position: the break leads to end_object, which places it. The second
          // value is not read.
          fail_record(errors::duplicate_field(key));
          break;
        }
        Value member;
        if (!begin_member_value() || !parse_any(member, repeated)) break;
        // Under KeepLast a repeated key gets here too, and its new value overwrites the old one.
        out[key] = std::move(member);
      }
      return end_object();
    }
    default:
      return peek_syntax_error(kExpectedValue);
  }
}

// To be called after the top-level value: only whitespace may remain. An earlier failure is passed
// on unchanged.
bool TextReader::end_document() {
  if (failed()) return false;
  if (skip_whitespace() != kEof) return peek_syntax_error(kTrailingCharacters);
  return true;
}

}  // namespace orlix::json
