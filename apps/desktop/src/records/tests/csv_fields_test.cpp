/*
 * Checks the three text steps behind a CSV cell: quoting a field, marking text that starts like a
 * formula, and writing a decimal number. Marking and quoting are separate functions, and when both
 * are needed the mark goes in first so that it ends up inside the quotes.
 */
#include "records/csv_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "orlix/core/testing/comma_decimal_locale.h"

namespace orlix::records::exports {
namespace {

TEST(CsvFields, EscapeQuotesOnlyCommasQuotesAndLineBreaks) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  // Inner quotes are doubled and the field is then wrapped, so a lone quote becomes four. Text
  // starting with = passes unchanged, because marking formulas is not this function's job.
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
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
  // Only the first character decides: a=b and " =x" stay as they are, and text that already starts
  // with the mark gets no second one.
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

TEST(CsvFields, DecimalsAreWrittenWithAPointUnderACommaDecimalLocale) {
  const orlix::testing::CommaDecimalLocale french;
  // Without the comma locale in force the checks would pass without proving anything, so the test
  // stops here if it could not be set.
  ASSERT_TRUE(french.active());
  const struct {
    float value;
    std::optional<int> decimals;
    std::string_view expected;
  } cases[] = {{82.5f, std::nullopt, "82.5"}, {0.125f, 2, "0.12"}, {93.33333f, 1, "93.3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out;
    append_fixed(out, c.value, c.decimals);
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace
}  // namespace orlix::records::exports
