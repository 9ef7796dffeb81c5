/*
 * Checks how a comma-separated filter text turns into directives, which directive decides the
 * level of a target, and what the standard filter makes of its input. The parse tests compare
 * whole directive lists, or the exact error message when the text is refused. The match tests
 * parse one text and then query it through level_for and enabled, which must agree on the same
 * rule. The last tests build on both: standard_filter has to survive text that Filter::parse
 * refuses and still hold some targets at Warn.
 */
#include "orlix/core/log_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlix::log {
namespace {

// A bare level gets the empty target, which acts as the default, and a bare target gets Trace.
// When a target is given twice the later directive wins, so "debug,info" leaves one Info entry.
// Empty pieces between commas are skipped, and an empty text parses to no directives instead of
// failing.
TEST(LogFilterParse, AcceptsTheThreeDirectiveForms) {
  const struct {
    const char* text;
    std::vector<Directive> expected;
  } cases[] = {
      {"info", {{"", Level::Info}}},
      {"WaRn", {{"", Level::Warn}}},
      {"off", {{"", Level::Off}}},
      {"orlix_db=debug", {{"orlix_db", Level::Debug}}},
      {"orlix_db", {{"orlix_db", Level::Trace}}},
      {"orlix-desktop::ui=ERROR", {{"orlix-desktop::ui", Level::Error}}},
      {"orlix_db=trace,warn", {{"", Level::Warn}, {"orlix_db", Level::Trace}}},
      {"a=info,abc::def=debug,ab=warn", {{"abc::def", Level::Debug}, {"ab", Level::Warn}, {"a", Level::Info}}},
      {"debug,info", {{"", Level::Info}}},
      {"a=debug,a=error", {{"a", Level::Error}}},
      {",info,,", {{"", Level::Info}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto filter = Filter::parse(c.text);
    // The assertion ends the test at the first row that does not parse, because the next line
    // dereferences the result.
    ASSERT_TRUE(filter) << filter.error().to_string();
    EXPECT_EQ(filter->directives(), c.expected);
  }
}

// One bad directive discards its valid neighbours too, as in "info,orlix_db=". The message quotes
// the failing directive and not the whole text. Spaces are not trimmed, so " info" is refused.
// Broken UTF-8 gets its own message without a quote, while the well-formed but non-ASCII
// "caf\xc3\xa9" is reported as an invalid directive.
TEST(LogFilterParse, RejectsTheWholeTextWhenAnyDirectiveIsInvalid) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"orlix_db=loud", "invalid log directive `orlix_db=loud`"},
      {"info,orlix_db=", "invalid log directive `orlix_db=`"},
      {"=info", "invalid log directive `=info`"},
      {"info debug", "invalid log directive `info debug`"},
      {" info", "invalid log directive ` info`"},
      {"a=b=c", "invalid log directive `a=b=c`"},
      {"orlix_db[span]=debug", "invalid log directive `orlix_db[span]=debug`"},
      {"orlix.db=debug", "invalid log directive `orlix.db=debug`"},
      {"info,\xff", "log filter is not valid UTF-8"},
      {"\xc3\x28", "log filter is not valid UTF-8"},
      {"\xed\xa0\x80", "log filter is not valid UTF-8"},  // an encoded surrogate
      {"\xc0\xaf", "log filter is not valid UTF-8"},      // an overlong '/'
      {"caf\xc3\xa9=info", "invalid log directive `caf\xc3\xa9=info`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto filter = Filter::parse(c.text);
    ASSERT_FALSE(filter);
    EXPECT_EQ(filter.error().kind(), error::ErrorKind::Parse);
    EXPECT_EQ(filter.error().message(), c.message);
  }
}

// Position in the text does not matter: "orlix=trace" stands last, yet "orlix_db::query" gets
// Debug from the longer "orlix_db". "orlix_db::sqlite::pool" is covered by "orlix_db" and
// "orlix_db::sqlite", and the longer one gives Error.
TEST(LogFilterMatch, MostSpecificCoveringTargetWins) {
  auto filter = Filter::parse("warn,orlix_db=debug,orlix_db::sqlite=error,orlix=trace");
  ASSERT_TRUE(filter);
  const struct {
    const char* target;
    Level level;
  } cases[] = {
      {"orlix_db", Level::Debug},
      {"orlix_db::query", Level::Debug},
      {"orlix_db::sqlite", Level::Error},
      {"orlix_db::sqlite::pool", Level::Error},
      {"orlix_db::sqlite_extra", Level::Debug},  // a sibling module, not a child
      {"orlix_dbx", Level::Warn},                // "orlix" covers it only at a "::" boundary
      {"orlix::stt", Level::Trace},
      {"orlix", Level::Trace},
      {"other", Level::Warn},
      {"", Level::Warn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(filter->level_for(c.target), c.level);
  }
}

// The text has no bare level, so there is no default and an uncovered target falls to Off.
TEST(LogFilterMatch, TargetsWithoutACoveringDirectiveWriteNothing) {
  auto filter = Filter::parse("orlix_db=debug");
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->level_for("orlix_desktop"), Level::Off);
  EXPECT_FALSE(filter->enabled(Level::Error, "orlix_desktop"));
  EXPECT_TRUE(filter->enabled(Level::Debug, "orlix_db::query"));
  EXPECT_FALSE(filter->enabled(Level::Trace, "orlix_db::query"));
  // A default-constructed Filter holds back even Error.
  EXPECT_FALSE(Filter().enabled(Level::Error, "orlix_db"));
}

// An event passes when it is at least as severe as the level its target allows. With Info allowed,
// Error, Warn and Info pass while Debug and Trace do not. Off lets nothing through as an allowed
// level, and an event that itself carries Off is refused as well.
TEST(LogFilterMatch, EnabledComparesTheEventLevelWithTheAllowedLevel) {
  auto filter = Filter::parse("info,orlix_db=off");
  ASSERT_TRUE(filter);
  const struct {
    Level level;
    const char* target;
    bool enabled;
  } cases[] = {
      {Level::Error, "orlix_desktop", true}, {Level::Warn, "orlix_desktop", true},
      {Level::Info, "orlix_desktop", true},  {Level::Debug, "orlix_desktop", false},
      {Level::Trace, "orlix_desktop", false}, {Level::Error, "orlix_db", false},
      {Level::Off, "orlix_desktop", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(to_string(c.level)) + " " + c.target);
    EXPECT_EQ(filter->enabled(c.level, c.target), c.enabled);
  }
}

TEST(StandardFilter, QuietsTheNoisyTargetsWhateverTheBaseSays) {
  const std::string_view quieted[] = {kSqlTarget,    kSqlQueryTarget,   kMigratorTarget,
                                      kGladiaTarget, kHttpClientTarget, kHttpProtocolTarget};
  const struct {
    const char* name;
    // May be null, which must give the same levels as an empty text.
    const char* env;
    Level app;       // "orlix_desktop"
    Level database;  // "orlix_db", the database module's own lines
  } cases[] = {
      {"unset", nullptr, Level::Info, Level::Info},
      {"global_debug", "debug", Level::Debug, Level::Debug},
      {"global_trace", "trace", Level::Trace, Level::Trace},
      {"quieted_target_raised", "orlix_db::sqlite=trace,orlix_stt::gladia=debug,info", Level::Info, Level::Info},
      {"invalid", "orlix_db=loud", Level::Info, Level::Info},
      {"not_utf8", "debug,\xff", Level::Info, Level::Info},
      {"no_default", "orlix_db=debug", Level::Off, Level::Debug},
      {"empty", "", Level::Info, Level::Info},
      {"only_commas", ",,", Level::Info, Level::Info},
  };
  // Input that is absent, invalid or without a directive falls back to Info. The fallback is not
  // merged into valid text: "orlix_db=debug" leaves "orlix_desktop" at Off. In the "not_utf8" row
  // the valid "debug" is lost with the rest, so the result is Info and not Debug.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Filter filter = standard_filter(c.env);
    EXPECT_EQ(filter.level_for("orlix_desktop"), c.app);
    EXPECT_EQ(filter.level_for("orlix_db"), c.database);
    for (auto target : quieted) {
      SCOPED_TRACE(std::string(target));
      // Warn is expected in both directions: it lowers an explicit "orlix_db::sqlite=trace", and
      // in the "no_default" row it raises targets that would otherwise be Off or Debug.
      EXPECT_EQ(filter.level_for(target), Level::Warn);
    }
  }
}

TEST(StandardFilter, ReplacesOnlyTheExactQuietedTarget) {
  // A module below a quieted target keeps what the base asked for: only equal targets are replaced.
  const Filter filter = standard_filter("orlix_db::sqlite::pool=trace,info");
  EXPECT_EQ(filter.level_for("orlix_db::sqlite::pool"), Level::Trace);
  // This sibling of "pool" has no directive of its own, so the quieted parent covers it before the
  // "info" default does.
  EXPECT_EQ(filter.level_for("orlix_db::sqlite::other"), Level::Warn);
}

}  // namespace
}  // namespace orlix::log
