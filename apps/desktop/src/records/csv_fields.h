// The fields of the CSV exports: quoting by the one rule every export shares, and the guard that keeps a
// free-text cell from running as a formula when the file is opened in a spreadsheet.
//   out += exports::escape_csv_field(exports::formula_safe_text(note));   // "=SUM(A1)" -> "'=SUM(A1)"
// `export` is a keyword, hence the namespace's name. Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "orlix/core/timestamp.h"

namespace orlix::records::exports {

// The text enclosed in double quotes, each double quote inside doubled, when it holds a comma, a double quote,
// a line feed or a carriage return (a bare one ends the record for most readers); otherwise an unchanged copy.
std::string escape_csv_field(std::string_view text);

// The text behind a "'" when it begins with "=", "+", "-", "@", a tab or a carriage return (the starts that
// spreadsheets read as a formula or as a cell command); otherwise an unchanged copy. Quote after this.
std::string formula_safe_text(std::string_view text);

// "{prefix}YYYYMMDD_HHMMSS.csv" in UTC: the file name an export suggests.
std::string export_file_name(std::string_view prefix, time::Timestamp now);

// Appends `v` in fixed notation: the shortest digits that read back as the same 32-bit value when `decimals`
// is absent, else exactly that many decimals rounded from the exact value (ties to even).
void append_fixed(std::string& out, float v, std::optional<int> decimals = std::nullopt);

// One CSV line under construction: each call appends one field, separated by commas; an absent value leaves
// its field empty.
//   CsvLine line(csv);  line.integer(task.id);  line.text(task.title);  line.end();
class CsvLine {
 public:
  explicit CsvLine(std::string& out) : out_(out) {}

  void empty() { separate(); }
  template <class Int>
  void integer(std::optional<Int> v) {
    separate();
    if (v) fmt::format_to(std::back_inserter(out_), "{}", *v);
  }
  template <class Int>
  void integer(Int v) {
    integer(std::optional<Int>(v));
  }
  void decimal(std::optional<float> v, std::optional<int> decimals = std::nullopt) {
    separate();
    if (v) append_fixed(out_, *v, decimals);
  }
  void boolean(bool v) {
    separate();
    out_ += v ? "true" : "false";
  }
  void date(std::optional<time::Date> d) {
    separate();
    if (d) time::append_date(out_, *d);
  }
  void time_of_day(std::optional<time::TimeOfDay> t) {
    separate();
    if (t) time::append_time(out_, *t);
  }
  void instant(std::optional<time::Timestamp> ts) {
    separate();
    if (ts) time::append_timestamp(out_, *ts, time::UtcDesignator::PlusZero);
  }
  void word(std::string_view text) {
    separate();
    out_ += text;
  }
  // Free text, often dictated: kept from running as a spreadsheet formula, then quoted as needed.
  void text(const std::optional<std::string>& v) {
    separate();
    if (v) out_ += escape_csv_field(formula_safe_text(*v));
  }
  void end() { out_ += '\n'; }

 private:
  void separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string& out_;
  bool first_ = true;
};

}  // namespace orlix::records::exports
