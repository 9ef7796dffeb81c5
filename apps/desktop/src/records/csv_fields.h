// The fields of the CSV exports: quoting by the one rule every export shares, and the guard that keeps a
// free-text cell from running as a formula when the file is opened in a spreadsheet.
//   out += exports::escape_csv_field(exports::formula_safe_text(note));   // "=SUM(A1)" -> "'=SUM(A1)"
// `export` is a keyword, hence the namespace's name. Pure functions; safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace orlix::commands::exports {

// The text enclosed in double quotes, each double quote inside doubled, when it holds a comma, a double quote
// or a line feed; otherwise an unchanged copy. A carriage return alone does not cause quoting.
std::string escape_csv_field(std::string_view text);

// The text behind a "'" when it begins with "=", "+", "-", "@", a tab or a carriage return (the starts that
// spreadsheets read as a formula or as a cell command); otherwise an unchanged copy. Quote after this.
std::string formula_safe_text(std::string_view text);

}  // namespace orlix::commands::exports
