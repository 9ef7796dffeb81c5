#include "records/csv_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace orlix::records::exports {
namespace {

TEST(CsvFields, EscapeQuotesOnlyCommasQuotesAndLineFeeds) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"carriage\rreturn", "carriage\rreturn"},
      {"=SUM(A1)", "=SUM(A1)"},
      {"caf\xc3\xa9, cr\xc3\xa8me", "\"caf\xc3\xa9, cr\xc3\xa8me\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(escape_csv_field(c.input), c.expected);
  }
}

TEST(CsvFields, FormulaStartsGetAQuoteMark) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  const Case cases[] = {
      {"=SUM(A1)", "'=SUM(A1)"}, {"+33 6", "'+33 6"},   {"-5 kg", "'-5 kg"},      {"@here", "'@here"},
      {"\tx", "'\tx"},           {"\rx", "'\rx"},       {"", ""},                 {"a=b", "a=b"},
      {" =x", " =x"},            {"'=x", "'=x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input));
    EXPECT_EQ(formula_safe_text(c.input), c.expected);
  }
  EXPECT_EQ(escape_csv_field(formula_safe_text("=HYPERLINK(\"x\",\"y\")")), "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\"");
}

}  // namespace
}  // namespace orlix::records::exports
