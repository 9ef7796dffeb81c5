// Argument fields whose text is read through a parser: the field takes a JSON string or null, as any text field
// does (another JSON type is refused the same way), and a string the parser does not accept counts as absent,
// never as an error. Written back as the text `Format` gives, or null.
//   json::optional("due_date", &T::due_date).read_with<ParsedText<&date_or_absent, &time::format_date>>()
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orlix/core/timestamp.h"
#include "orlix/json/codec.h"
#include "orlix/json/writer.h"

namespace orlix::records {

// Parse: std::optional<V>(std::string_view), none for a text it does not accept; Format: V to its text. The
// member is std::optional<V>.
template <auto Parse, auto Format>
struct ParsedText {
  template <class M>
  static bool read(json::Reader& r, M& out) {
    std::optional<std::string> text;
    if (!json::Codec<std::optional<std::string>>::read(r, text)) return false;
    out = text ? Parse(*text) : M();
    return true;
  }
  template <class M>
  static void write(std::string& out, const M& v) {
    if (v) {
      json::write_string(out, Format(*v));
    } else {
      json::write_null(out);
    }
  }
};

// A "YYYY-MM-DD" date; none for any other text.
inline std::optional<time::Date> date_or_absent(std::string_view text) {
  auto date = time::parse_date(text);
  return date ? std::optional<time::Date>(*date) : std::nullopt;
}

// An RFC 3339 date and time with any offset, as the same instant in UTC; none for any other text.
inline std::optional<time::Timestamp> instant_or_absent(std::string_view text) {
  auto instant = time::parse_rfc3339(text);
  return instant ? std::optional<time::Timestamp>(*instant) : std::nullopt;
}

// The instant in UTC, written with "+00:00".
inline std::string utc_instant_text(time::Timestamp instant) {
  return time::format_timestamp(instant, time::UtcDesignator::PlusZero);
}

// The same text for an instant that may be absent; absent stays absent.
inline std::optional<std::string> optional_utc_instant_text(const std::optional<time::Timestamp>& instant) {
  return instant ? std::optional<std::string>(utc_instant_text(*instant)) : std::nullopt;
}

}  // namespace orlix::records
