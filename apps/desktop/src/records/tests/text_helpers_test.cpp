/*
 * Checks the text helpers against small tables of inputs and results, with non-ASCII letters,
 * marks and spaces among them. The splitting functions that return owned strings share one table
 * through a function pointer. Those that return slices are tested apart, because their input has
 * to outlive the result. The number tests run both under the default locale and under one with a
 * decimal comma.
 */
#include "records/text_helpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "orlix/core/testing/comma_decimal_locale.h"

namespace orlix::records {
namespace {

using Texts = std::vector<std::string>;

// Copies slices into strings, so that a list of string_view can be compared with Texts.
template <class List>
Texts owned(const List& list) {
  return Texts(list.begin(), list.end());
}

TEST(TextHelpers, Splitting) {
  struct Case {
    const char* name;
    Texts (*split)(std::string_view);
    std::string_view input;
    Texts expected;
  };
  const Case cases[] = {
      {"vocabulary_terms", split_vocabulary_terms, " alpha , beta;; gamma\n", {"alpha", "beta", "gamma"}},
      {"vocabulary_only_separators", split_vocabulary_terms, ",,,", {}},
      {"vocabulary_keeps_inner_spaces", split_vocabulary_terms, "New York;\u00a0S\u00e3o Paulo\u3000", {"New York", "S\u00e3o Paulo"}},
      {"languages_ascii_lower", split_code_switching_languages, "FR,\nEn\nDE", {"fr", "en", "de"}},
      {"languages_non_ascii_capitals_kept", split_code_switching_languages, "\u00c9S", {"\u00c9s"}},
      {"list_items_strip_after_trim", split_list_items, "- milk, *eggs*; \u2022 bread|", {" milk", "eggs", " bread"}},
      {"list_items_marks_in_order", split_list_items, "*-x-*,\u2022*y*\u2022", {"-x-", "*y*"}},
      {"list_items_pipe_and_blank", split_list_items, "a| |b", {"a", "b"}},
      {"punctuation_french_quotes_and_brackets", punctuation_trimmed_words, "\u00abbonjour\u00bb (toi)", {"bonjour", "toi"}},
      {"punctuation_only_points_skipped", punctuation_trimmed_words, "ok ... fin.", {"ok", "fin"}},
      {"punctuation_left_single_quote_kept", punctuation_trimmed_words, "\u2018mot\u2019", {"\u2018mot"}},
      {"punctuation_curly_double_quotes", punctuation_trimmed_words, "\u201cdit\u201d, l'\u00e9t\u00e9!", {"dit", "l'\u00e9t\u00e9"}},
      {"whitespace_words_owned", whitespace_words_owned, " a\tb\n\u00a0c ", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.split(c.input), c.expected);
  }
}

TEST(TextHelpers, BorrowedSplitting) {
  const std::string phrase = "l'\u00e9t\u00e9-2025 !";
  EXPECT_EQ(owned(alphanumeric_tokens(phrase)), (Texts{"l", "\u00e9t\u00e9", "2025"}));
  // A named string, not a temporary, because the words returned below point into it.
  const std::string spaced = "  one  two\tthree ";
  const auto words = whitespace_words(spaced);
  EXPECT_EQ(owned(words), (Texts{"one", "two", "three"}));
  EXPECT_EQ(words[0].data(), spaced.data() + 2);  // slices of the input, not copies
}

TEST(TextHelpers, ListsOfTexts) {
  EXPECT_EQ(trimmed_non_empty_strings({" a ", "", " \n", "b"}), (Texts{"a", "b"}));
  // Blank texts are dropped by the trimming function but kept here, as a bullet and a space.
  EXPECT_EQ(bullet_lines({"one", ""}), (Texts{"\u2022 one", "\u2022 "}));
}

TEST(TextHelpers, MentionsNumber) {
  struct Case {
    const char* text;
    bool mentions;
  };
  // "version 1.2.3" has two points in one run and so does not count, but "v1.2.3 puis 4" does,
  // through its second run.
  const Case cases[] = {
      {"ajoute 2,5 kilos", true},
      {"set 3", true},
      {"aucun chiffre", false},
      {"version 1.2.3", false},
      {"...", false},
      {"1.000,50", false},
      {"fin 12.", true},
      {"v1.2.3 puis 4", true},
      {"", false},
      {"1,000", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_mentions_number(c.text), c.mentions);
  }
}

TEST(TextHelpers, NumbersMentionedReadTheSameUnderACommaDecimalLocale) {
  struct Case {
    const char* text;
    std::vector<double> numbers;
  };
  // A comma is read as a decimal point and not as a thousands separator, so "1,000" gives 1.
  const Case cases[] = {
      {"Change weight to 82,5 kg", {82.5}},
      {"Change weight to 82.5 kg", {82.5}},
      {"3 sets of 12, then 0,25", {3, 12, 0.25}},
      {"1.000,50", {}},
      {"fin 12.", {12}},
      {"1,000", {1}},
  };
  for (const bool french : {false, true}) {
    // Declared inside the loop and filled on the second pass alone, so the first pass runs without
    // the French locale.
    std::optional<orlix::testing::CommaDecimalLocale> locale;
    if (french) {
      locale.emplace();
      // Stops the test if the locale could not be set, since the French pass would otherwise prove
      // nothing.
      ASSERT_TRUE(locale->active()) << "the build generates fr_FR.UTF-8 under " ORLIX_TEST_LOCALE_DIR;
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (french ? " (fr_FR)" : " (C)"));
      EXPECT_EQ(numbers_mentioned(c.text), c.numbers);
    }
  }
}

TEST(TextHelpers, DiffersIgnoringAsciiCase) {
  struct Case {
    std::optional<std::string> a;
    const char* b;
    bool differs;
  };
  const Case cases[] = {
      {std::nullopt, "Cmd", false},
      {"Cmd", "cmd", false},
      {"Cmd", "Ctrl", true},
      {"Cmd", "Cmd+", true},
      {"\u00c9", "\u00e9", true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    EXPECT_EQ(differs_ignore_ascii_case(c.a, c.b), c.differs);
  }
}

}  // namespace
}  // namespace orlix::records
