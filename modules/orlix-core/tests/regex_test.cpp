#include "orlix/core/regex.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orlix::text {
namespace {

Regex compiled(std::string_view pattern) {
  auto r = Regex::compile(pattern);
  EXPECT_TRUE(r.has_value()) << pattern;
  return std::move(r).value();
}

std::optional<std::string> first_match(std::string_view pattern, std::string_view text) {
  auto m = compiled(pattern).search(text);
  if (!m) return std::nullopt;
  return std::string(m->text());
}

TEST(RegexTest, SearchFollowsUnicodeAndPythonsAnchors) {
  struct Case {
    const char* pattern;
    const char* text;
    std::optional<std::string> match;
  };
  const std::vector<Case> cases = {
      {R"(\d+)", "x٣x12", "٣"},                                         // Arabic-Indic digit
      {R"(\w+)", "développé couché", "développé"},                       // letters beyond ASCII
      {R"((?i)développé couché)", "DÉVELOPPÉ COUCHÉ 4 SÉRIES", "DÉVELOPPÉ COUCHÉ"},
      {R"(\bkg\b)", "60 kg", "kg"},
      {R"(\bkg\b)", "60kgs", std::nullopt},
      {R"(\s)", "a\u00a0b", "\u00a0"},                                    // no-break space is white space
      {R"(^b)", "a\nb", std::nullopt},                                     // ^ is the start of the text
      {R"((?m)^b)", "a\nb", "b"},
      {R"(a\Z)", "a\n", std::nullopt},                                     // \Z is the very end
      {R"(a\Z)", "xa", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(first_match(c.pattern, c.text), c.match) << c.pattern << " on " << c.text;
}

TEST(RegexTest, GroupsByNumberAndNameWithAbsentOptionalGroups) {
  const auto re = compiled(R"((?P<sets>\d+)\s*x\s*(?P<reps>\d+)(\s*@\s*(?P<kg>\d+))?)");
  auto m = re.search("squat 3 x 10 today");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->begin(), 6u);
  EXPECT_EQ(m->text(), "3 x 10");
  EXPECT_EQ(m->group("sets"), "3");
  EXPECT_EQ(m->group(2), "10");
  EXPECT_EQ(m->group("kg"), std::nullopt);
  EXPECT_EQ(m->group_count(), 5u);  // plain groups capture beside named ones
  EXPECT_EQ(re.group_index("reps"), 2u);
  EXPECT_EQ(re.group_index("missing"), std::nullopt);
  EXPECT_THROW((void)m->group("missing"), std::out_of_range);

  auto with_weight = re.search("3x5 @ 100");
  ASSERT_TRUE(with_weight);
  EXPECT_EQ(with_weight->group("kg"), "100");
}

TEST(RegexTest, AMatchOutlivesTheRegexItCameFrom) {
  const std::string text = "reps=12";
  std::optional<RegexMatch> m;
  {
    auto re = compiled(R"(reps=(?P<n>\d+))");
    m = re.search(text);
  }
  ASSERT_TRUE(m);
  EXPECT_EQ(m->group("n"), "12");
}

TEST(RegexTest, BadPatternsAreValidationErrorsAndBadTextNeverMatches) {
  for (const char* pattern : {"(unclosed", "[z-a]", "(?P<x>a)(?P<x", "\xff"}) {
    auto r = Regex::compile(pattern);
    ASSERT_FALSE(r.has_value()) << pattern;
    EXPECT_EQ(r.error().kind(), error::ErrorKind::Validation);
    EXPECT_NE(r.error().to_string().find("Invalid regular expression"), std::string::npos);
  }
  const auto any = compiled(".*");
  EXPECT_FALSE(any.search("ok\xc3"));
  EXPECT_FALSE(any.full_match("ok\xc3"));
  EXPECT_FALSE(any.search("ok", 3));
}

TEST(RegexTest, FullMatchFindAllAndReplace) {
  const auto number = compiled(R"(\d+)");
  EXPECT_TRUE(number.full_match("٣12"));
  EXPECT_FALSE(number.full_match("12a"));

  std::vector<std::string> found;
  for (const auto& m : number.find_all("a1 b22 c333")) found.emplace_back(m.text());
  EXPECT_EQ(found, (std::vector<std::string>{"1", "22", "333"}));

  // Empty matches step over whole characters, never into the middle of one.
  const auto empty = compiled("x*");
  EXPECT_EQ(empty.find_all("éé").size(), 3u);
  EXPECT_EQ(empty.replace_all("éxé", "-"), "-é--é-");

  EXPECT_EQ(number.replace_all("a1 b22", [](const RegexMatch& m) { return "<" + std::string(m.text()) + ">"; }),
            "a<1> b<22>");
  EXPECT_EQ(compiled("(?i)straße").replace_all("STRASSE, Straße, strasse", "x"), "x, x, x");
}

// The regular-expression library also exports the POSIX names; they must never replace the C library's for
// the rest of the process (the GL driver under GTK, among others, uses them).
TEST(RegexTest, TheLibrarysNamesStayOutOfTheProcesssGlobalScope) {
  ASSERT_TRUE(compiled("a").search("a"));  // the library is loaded by now
  // Loaded, but none of its names (onig_new, and with them regcomp and regexec) resolve for other code.
  void* loaded = dlopen("libonig.so.5", RTLD_NOW | RTLD_NOLOAD | RTLD_LOCAL);
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(dlsym(loaded, "onig_new"), nullptr);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "onig_new"), nullptr);
  dlclose(loaded);
}

}  // namespace
}  // namespace orlix::text
