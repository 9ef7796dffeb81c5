#include "orlix/core/uppercase.h"

#include <gtest/gtest.h>

#include <string>

namespace orlix::text {
namespace {

TEST(Uppercase, MapsOneCodePointToItsFullUppercaseForm) {
  struct Case {
    char32_t input;
    std::string_view expect;
  };
  const Case kCases[] = {
      {U'a', "A"},        {U'Z', "Z"},        {U'7', "7"},        {U'-', "-"},
      {U'é', "É"},        {U'ÿ', "Ÿ"},        {U'µ', "Μ"},        // micro sign to capital mu
      {U'ß', "SS"},       {U'ŉ', "ʼN"},       {U'ﬁ', "FI"},       // expansions to several code points
      {U'\u0390', "\u0399\u0308\u0301"},  // three code points: Ι, combining diaeresis, combining acute
      {U'ǆ', "Ǆ"},        {U'ǅ', "Ǆ"},        // a title-case digraph goes to its capital form
      {U'ı', "I"},        {U'i', "I"},        // dotless i; no Turkish rule for i
      {U'ſ', "S"},        {U'ς', "Σ"},        {U'я', "Я"},        {U'ա', "Ա"},
      {U'𐐨', "𐐀"},        // Deseret, outside the basic plane
      {U'ⓐ', "Ⓐ"},        {U'ａ', "Ａ"},
      {U'É', "É"},        {U'中', "中"},      {U'٣', "٣"},        // no mapping: itself
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.input));
    EXPECT_EQ(uppercase_of(c.input), c.expect);
  }
}

TEST(Uppercase, AppendsAfterWhatIsThere) {
  std::string out = "Stra";
  append_uppercase(out, U'ß');
  EXPECT_EQ(out, "StraSS");
}

}  // namespace
}  // namespace orlix::text
