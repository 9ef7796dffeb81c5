/*
 * Compares start-up log lines with their full expected text: the fixed opening lines, and those
 * that sign_in_key_diagnostics derives from a resolved key or from the reason there is none. The
 * key types named in these lines agree with the prefix rules that the last test checks through
 * classify_publishable_key.
 */
#include "shell/startup_lines.h"

#include <gtest/gtest.h>

namespace orlix::shell {
namespace {

using log::Level;

// Follows the diagnostics line whenever a key was resolved, whatever its type.
const char* kChecklist = "Clerk checklist: publishable key OK | shell HTTP plugin OK | native sign-in plugin not applicable";

TEST(StartupLines, ThreeInfoLinesInOrder) {
  const auto lines = startup_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (LogLine{Level::Info, "Starting Orlix desktop application"}));
  EXPECT_EQ(lines[1].text, "Direct provider API keys are disabled by security policy (backend proxy only)");
  EXPECT_EQ(lines[2].text,
            "Set ORLIX_ALLOW_DIRECT_PROVIDER_KEYS=1 for explicit local override. Default path is backend cloud when "
            "authenticated.");
}

TEST(StartupLines, SignInKeyDiagnostics) {
  const std::string live40 = "pk_live_Y2xlcmsuZXhhbXBsZS5jb20kabcdefgh";
  // Guards the sample itself: the key must be longer than the sixteen characters shown, or the row
  // for it would not prove that the rest is cut off.
  ASSERT_EQ(live40.size(), 40u);
  const struct {
    const char* name;
    // Holds either the key with its source or the text saying why there is no key; that text is
    // placed inside the warning.
    std::variant<app::PublishableKey, std::string> resolved;
    std::vector<LogLine> expected;
  } cases[] = {
      {"five_characters_is_unknown_with_the_whole_key",
       app::PublishableKey{"pk_li", "build-time-strict"},
       {{Level::Info, "Clerk auth diagnostics: key_type=UNKNOWN, source=build-time-strict, key_prefix=pk_li..."},
        {Level::Info, kChecklist}}},
      {"live_key_shows_sixteen_characters",
       app::PublishableKey{live40, "build-time-strict"},
       {{Level::Info, "Clerk auth diagnostics: key_type=LIVE, source=build-time-strict, key_prefix=pk_live_Y2xlcmsu..."},
        {Level::Info, kChecklist}}},
      {"test_key_logs_the_error_line_first",
       app::PublishableKey{"pk_test_Y2xlcmsuZXhhbXBsZS5jb20k", "build-time-strict"},
       {{Level::Error,
         "Release bundle contains a Clerk test-mode publishable key (pk_test_); rebuild with a live-mode key "
         "(pk_live_) before shipping"},
        {Level::Info, "Clerk auth diagnostics: key_type=TEST, source=build-time-strict, key_prefix=pk_test_Y2xlcmsu..."},
        {Level::Info, kChecklist}}},
      {"other_eight_character_prefix_is_unknown",
       app::PublishableKey{"sk_live_secret", "build-time-strict"},
       {{Level::Info, "Clerk auth diagnostics: key_type=UNKNOWN, source=build-time-strict, key_prefix=sk_live_secret..."},
        {Level::Info, kChecklist}}},
      {"unavailable_key_is_one_warning",
       std::string("Missing CLERK_PUBLISHABLE_KEY"),
       {{Level::Warn,
         "Clerk publishable key not available at startup: Missing CLERK_PUBLISHABLE_KEY. Frontend will display an "
         "auth bootstrap error until CLERK_PUBLISHABLE_KEY is configured."}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole lists are compared, so level, order and number of lines all count. The three dots are
    // added even when nothing was cut: "pk_li" is logged as "pk_li...", and the fourteen
    // characters of "sk_live_secret" also appear in full.
    EXPECT_EQ(sign_in_key_diagnostics(c.resolved), c.expected);
  }
}

// The prefix counts in full, with its last underscore, and in lower case: "pk_live_" is LIVE,
// while "pk_live" and "PK_LIVE_x" are UNKNOWN.
TEST(StartupLines, KeyClassificationByPrefix) {
  const struct {
    const char* key;
    const char* kind;
  } cases[] = {{"", "UNKNOWN"},        {"pk_live", "UNKNOWN"},  {"pk_live_", "LIVE"},
               {"pk_test_x", "TEST"},  {"PK_LIVE_x", "UNKNOWN"}, {"pk_prod_x", "UNKNOWN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(classify_publishable_key(c.key), c.kind);
  }
}

}  // namespace
}  // namespace orlix::shell
