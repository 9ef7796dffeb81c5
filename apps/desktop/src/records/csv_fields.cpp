/*
 * Builds the text pieces of a CSV export: guarded and quoted cells, decimal numbers and the
 * suggested file name. For free text the formula guard runs first and the quoting second, so that
 * the added apostrophe ends up inside the quotes.
 */
#include "records/csv_fields.h"

#include <charconv>
#include <chrono>
#include <system_error>

namespace orlix::records::exports {

std::string escape_csv_field(std::string_view text) {
  // Most cells need no quotes and leave here as a plain copy. Otherwise a"b becomes "a""b".
  if (text.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string formula_safe_text(std::string_view text) {
  // The empty test must come first, because front() on an empty view is undefined.
  if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + 1);
  out += '\'';
  out += text;
  return out;
}

std::string export_file_name(std::string_view prefix, time::Timestamp now) {
  // Rounding down, not toward zero, keeps the time of day non-negative for instants before 1970:
  // one second before the epoch gives 19691231_235959.
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(std::chrono::floor<std::chrono::seconds>(now - day));
  return fmt::format("{}{:04}{:02}{:02}_{:02}{:02}{:02}.csv", prefix, static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count());
}

void append_fixed(std::string& out, float v, std::optional<int> decimals) {
  char buffer[128];
  const auto written = decimals ? std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, *decimals)
                                : std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  // When the digits do not fit the buffer, nothing is appended. Without a decimals count every
  // finite float fits; the largest has 39 digits before the point.
  if (written.ec == std::errc()) out.append(buffer, written.ptr);
}

}  // namespace orlix::records::exports
