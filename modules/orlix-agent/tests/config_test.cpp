/*
 * Writes small TOML files into fresh temporary folders, loads them as an AgentConfig and compares
 * the value, the error or the captured log lines. Two ways of loading are held apart: load_from
 * returns a ConfigError for a file it can't use, while load_from_or_default logs the trouble and
 * still hands back a config. The saving tests follow the text through a `.tmp` file and a rename,
 * and check what a failure leaves on disk. Many messages are compared word for word, so rewording
 * one means changing it here too.
 */
#include "orlix/agent/config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orlix/core/testing/log_capture.h"
#include "orlix/core/testing/temp_dir.h"

namespace orlix::agent {
namespace {

using orlix::testing::read_file;
using orlix::testing::TempDir;
using orlix::testing::write_file;

// The exact bytes save_to writes for the default config. Tests compare whole files with it, so a
// changed default, key order, blank line or spacing must be changed here as well.
constexpr std::string_view kDefaultFile =
    "[personality]\n"
    "name = \"Orlix\"\n"
    "tone = \"professional\"\n"
    "language = \"fr\"\n"
    "use_emoji = false\n"
    "\n"
    "[fitness]\n"
    "coach_style = \"supportive\"\n"
    "track_rest_days = true\n"
    "nudge_after_days = 3\n"
    "suggestions_enabled = true\n"
    "\n"
    "[lists]\n"
    "default_list = \"groceries\"\n"
    "auto_complete_bought = true\n"
    "show_completed = false\n"
    "\n"
    "[memory]\n"
    "context_notes = 5\n"
    "semantic_search = true\n"
    "log_retention_days = 30\n"
    "\n"
    "[budget]\n"
    "daily_limit = 100\n"
    "requests_per_minute = 60\n"
    "warn_threshold_percent = 80\n"
    "\n"
    "[privacy]\n"
    "redact_mode = false\n"
    "disable_memory = false\n"
    "confirm_api_calls = false\n"
    "offline_only = false\n";

TEST(AgentConfig, DefaultSavesToTheFixedTextAndLoadsBackEqual) {
  TempDir dir;
  const auto path = dir.path() / "agent.toml";
  ASSERT_TRUE(AgentConfig::platform_default().save_to(path));
  EXPECT_EQ(read_file(path), kDefaultFile);
  // save_to writes beside the target and then renames; after a success the side file must be gone.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "agent.toml.tmp"));
  auto loaded = AgentConfig::load_from(path);
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(*loaded, AgentConfig::platform_default());
}

// Picks values at the edges of what the format can hold, so a missing escape or a narrowed integer
// shows up as an unequal config.
TEST(AgentConfig, EveryValueSurvivesASaveAndALoad) {
  AgentConfig c;
  // Quotes, a backslash and a newline would end or alter a plain TOML string unless the writer
  // escapes them.
  c.personality = {"Ada \"the\" agent", "warm\\dry", "en\nfr", true};
  // 4294967295 is the largest unsigned 32-bit value.
  c.fitness = {"tough", false, 4294967295u, false};
  // TOML forbids raw control characters such as 0x01 and 0x7f in a string, so these must be
  // written as escapes.
  c.lists = {"\x01odd\x7f", false, true};
  // 9223372036854775807 is 2^63 - 1, the largest count that can be saved; one more is a serialize
  // error, as CountTooLargeForTomlIsASerializeError shows.
  c.memory = {9223372036854775807ull, false, 0};
  c.budget = {0, 1, 100};
  c.privacy = {true, true, true, true};
  TempDir dir;
  const auto path = dir.path() / "agent.toml";
  ASSERT_TRUE(c.save_to(path));
  auto loaded = AgentConfig::load_from(path);
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(*loaded, c);
}

// Sets the three budget values by position and leaves the other sections at their defaults. The
// defaults are 100, 60 and 80, so with_budget(500, 60, 80) means that only the daily limit was
// given.
AgentConfig with_budget(std::uint32_t daily_limit, std::uint32_t rpm, std::uint32_t warn) {
  AgentConfig c;
  c.budget = {daily_limit, rpm, warn};
  return c;
}

TEST(AgentConfig, LoadsWhatTheFileGivesAndDefaultsTheRest) {
  // A section may also be an array, whose elements fill the fields by position: `[500, 30]` gives
  // limit 500 and 30 requests per minute, and the warning threshold stays 80. Elements past the
  // last field aren't checked, so the text "x" in fifth place does no harm.
  const struct {
    const char* name;
    const char* text;
    AgentConfig expected;
  } cases[] = {
      {"empty_file", "", AgentConfig{}},
      {"only_a_daily_limit", "[budget]\ndaily_limit = 500\n", with_budget(500, 60, 80)},
      {"inline_table", "budget = { requests_per_minute = 7 }\n", with_budget(100, 7, 80)},
      {"section_as_array_with_missing_trailing_elements", "budget = [500, 30]\n", with_budget(500, 30, 80)},
      {"extra_array_elements_are_ignored", "budget = [1, 2, 3, 4, \"x\"]\n", with_budget(1, 2, 3)},
      {"unknown_keys_and_sections_are_ignored", "[budget]\nsoft_cap = \"yes\"\n[weather]\nsunny = true\n",
       AgentConfig{}},
      {"comments_and_any_key_order", "# mine\n[budget]\nwarn_threshold_percent = 50 # half\ndaily_limit = 9\n",
       with_budget(9, 60, 50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so no file from an earlier case can be read by mistake.
    TempDir dir;
    const auto path = dir.path() / "agent.toml";
    write_file(path, c.text);
    auto loaded = AgentConfig::load_from(path);
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    EXPECT_EQ(*loaded, c.expected);
  }
}

TEST(AgentConfig, WrongKindsAndRangesMakeTheWholeFileInvalid) {
  // Columns count from 1 and point at the value, not the key: in `daily_limit = -1` the key and `
  // = ` take 14 characters, so the value is at column 15. For an array element the message names
  // the field at that position, here the second, `requests_per_minute`.
  const struct {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"negative_limit", "[budget]\ndaily_limit = -1\n",
       "invalid value for `budget.daily_limit`: -1 is out of range of an unsigned 32-bit integer at line 2 column 15"},
      {"limit_above_32_bits", "[budget]\ndaily_limit = 4294967296\n",
       "invalid value for `budget.daily_limit`: 4294967296 is out of range of an unsigned 32-bit integer at line 2 "
       "column 15"},
      {"section_is_a_number", "budget = 5\n",
       "invalid type for `budget`: expected a table, found integer at line 1 column 10"},
      {"text_for_a_flag", "[privacy]\noffline_only = \"yes\"\n",
       "invalid type for `privacy.offline_only`: expected a boolean, found string at line 2 column 16"},
      {"float_for_a_count", "[memory]\ncontext_notes = 5.0\n",
       "invalid type for `memory.context_notes`: expected an unsigned 64-bit integer, found float at line 2 column "
       "17"},
      {"array_element_of_the_wrong_kind", "budget = [1, true]\n",
       "invalid type for `budget.requests_per_minute`: expected an unsigned 32-bit integer, found boolean at line 1 "
       "column 14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = dir.path() / "agent.toml";
    write_file(path, c.text);
    auto loaded = AgentConfig::load_from(path);
    ASSERT_FALSE(loaded);
    // Compares kind, path and message at once. The extra parentheses keep the macro from splitting
    // the braces at their commas.
    EXPECT_EQ(loaded.error(), (ConfigError{ConfigError::Kind::Parse, path, c.message}));

    // Capturing starts after the load_from call above, so the first line seen comes from
    // load_from_or_default.
    log::testing::LogCapture log("orlix_agent::config");
    AgentConfig expected = AgentConfig::platform_default();
    // Of these cases only `text_for_a_flag` spoils a privacy switch, and an unreadable switch
    // counts as on. The string_view makes this a comparison of text; two `const char*` would
    // compare addresses.
    expected.privacy.offline_only = std::string_view(c.name) == "text_for_a_flag";
    EXPECT_EQ(AgentConfig::load_from_or_default(path), expected);
    // Stops the test before the lines below index an empty list.
    ASSERT_GE(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, log::Level::Warn);
    // The path appears twice, first in quotes and then bare inside the error's own text.
    EXPECT_EQ(log.lines()[0].message, "Unreadable config at \"" + path.string() + "\" (Failed to parse config from " +
                                          path.string() + ": " + c.message + "), using defaults");
    EXPECT_EQ(read_file(path), c.text) << "reading never repairs the file";
  }
}

// A file that cannot be used falls back to the defaults, except for the two switches that keep the user's words
// on this machine: a readable one keeps its value, an unreadable one counts as on and is named in a warn line.
TEST(AgentConfig, UnreadablePrivacySwitchesCountAsOn) {
  // `switch_lines` holds the warnings expected after the general one, with confirm_api_calls
  // before offline_only. In the array case the elements stand for redact_mode, disable_memory,
  // confirm_api_calls and offline_only: "no" in third place can't be read and turns that switch
  // on, while the fourth is readable and keeps its true. Where the text as a whole can't be parsed
  // or isn't UTF-8, both switches turn on, even if one line looks readable.
  const struct {
    const char* name;
    const char* text;
    bool confirm_api_calls;
    bool offline_only;
    std::vector<std::string> switch_lines;
  } cases[] = {
      {"text for offline_only", "[privacy]\noffline_only = \"yes\"\nconfirm_api_calls = false\n", false, true,
       {"Privacy switch `privacy.offline_only` could not be read and counts as on"}},
      {"number for confirm_api_calls", "[privacy]\nconfirm_api_calls = 1\n", true, false,
       {"Privacy switch `privacy.confirm_api_calls` could not be read and counts as on"}},
      {"readable switch beside another bad value", "[privacy]\noffline_only = true\n[budget]\ndaily_limit = -1\n",
       false, true, {}},
      {"readable switch off beside another bad value", "[privacy]\noffline_only = false\n[budget]\ndaily_limit = -1\n",
       false, false, {}},
      {"array section", "privacy = [false, false, \"no\", true]\n", true, true,
       {"Privacy switch `privacy.confirm_api_calls` could not be read and counts as on"}},
      {"section of another kind", "privacy = 1\n", true, true,
       {"Privacy switch `privacy.confirm_api_calls` could not be read and counts as on",
        "Privacy switch `privacy.offline_only` could not be read and counts as on"}},
      {"not TOML at all", "[privacy\noffline_only = false\n", true, true,
       {"Privacy switch `privacy.confirm_api_calls` could not be read and counts as on",
        "Privacy switch `privacy.offline_only` could not be read and counts as on"}},
      {"not UTF-8", "[privacy]\noffline_only = false\nname = \"\xff\"\n", true, true,
       {"Privacy switch `privacy.confirm_api_calls` could not be read and counts as on",
        "Privacy switch `privacy.offline_only` could not be read and counts as on"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto path = dir.path() / "agent.toml";
    write_file(path, c.text);
    log::testing::LogCapture log("orlix_agent::config");
    // Apart from the two switches, the result must be the plain defaults, so a readable value
    // elsewhere in a rejected file isn't carried over.
    AgentConfig expected = AgentConfig::platform_default();
    expected.privacy.confirm_api_calls = c.confirm_api_calls;
    expected.privacy.offline_only = c.offline_only;
    const AgentConfig loaded = AgentConfig::load_from_or_default(path);
    EXPECT_EQ(loaded, expected);
    std::vector<std::string> messages = log.messages();
    ASSERT_FALSE(messages.empty());
    // rfind with position 0 only matches at the start, so this is a test for the prefix.
    EXPECT_EQ(messages.front().rfind("Unreadable config at", 0), 0u) << messages.front();
    // With the general warning removed, the rest must match exactly: a switch that was read well
    // must not be named.
    messages.erase(messages.begin());
    EXPECT_EQ(messages, c.switch_lines);
    for (const auto& line : log.lines()) EXPECT_EQ(line.level, log::Level::Warn);
  }
}

TEST(AgentConfig, SyntaxErrorsNameTheirPlace) {
  TempDir dir;
  const auto path = dir.path() / "agent.toml";
  write_file(path, "[budget]\ndaily_limit = \n");
  auto loaded = AgentConfig::load_from(path);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind, ConfigError::Kind::Parse);
  EXPECT_NE(loaded.error().message.find("at line 2 column"), std::string::npos) << loaded.error().message;
}

TEST(AgentConfig, MissingAndUnreadableFilesAreReadErrorsAndDefaults) {
  TempDir dir;
  const auto missing = dir.path() / "agent.toml";
  auto loaded = AgentConfig::load_from(missing);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().to_string(),
            "Failed to read config from " + missing.string() + ": No such file or directory (os error 2)");
  {
    // The block limits the capture to this one call.
    log::testing::LogCapture log("orlix_agent::config");
    // A missing file gives the plain defaults with both switches off, unlike a file that exists
    // but can't be read.
    EXPECT_EQ(AgentConfig::load_from_or_default(missing), AgentConfig::platform_default());
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"No config file found at \"" + missing.string() + "\", using defaults"});
    // Having no file yet is a normal state, so it is logged as Info and not as Warn.
    EXPECT_EQ(log.lines()[0].level, log::Level::Info);
  }
  // Now the file exists, but the byte 0xff never occurs in UTF-8. That is a Read error, found
  // before any parsing.
  write_file(missing, "name = \"\xff\"\n");
  loaded = AgentConfig::load_from(missing);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind, ConfigError::Kind::Read);
  EXPECT_EQ(loaded.error().message, "stream did not contain valid UTF-8");
}

// Loading skips `soft_cap` and saving writes only what the AgentConfig holds, so the key has
// nowhere to survive.
TEST(AgentConfig, UnknownKeysAreLostOnTheNextSave) {
  TempDir dir;
  const auto path = dir.path() / "agent.toml";
  write_file(path, "[budget]\nsoft_cap = 3\ndaily_limit = 7\n");
  auto loaded = AgentConfig::load_from(path);
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(loaded->save_to(path));
  const auto text = read_file(path);
  EXPECT_EQ(text.find("soft_cap"), std::string::npos);
  EXPECT_NE(text.find("[budget]\ndaily_limit = 7\n"), std::string::npos) << text;
}

TEST(AgentConfig, SavingCreatesMissingFolders) {
  TempDir dir;
  // Both `home` and `.orlix` are missing, so more than one level must be created.
  const auto path = dir.path() / "home" / ".orlix" / "agent.toml";
  ASSERT_TRUE(AgentConfig::platform_default().save_to(path));
  EXPECT_EQ(read_file(path), kDefaultFile);
}

TEST(AgentConfig, FailedRenameLeavesNoTemporaryFile) {
  TempDir dir;
  const auto path = dir.path() / "agent.toml";
  // A file can't be renamed over a folder, so the save gets as far as the last step and fails
  // there.
  std::filesystem::create_directories(path / "inside");  // a folder, not empty, where the file should be
  auto saved = AgentConfig::platform_default().save_to(path);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, ConfigError::Kind::Write);
  // The error names the target, not the side file that was being renamed.
  EXPECT_EQ(saved.error().path, path);
  EXPECT_EQ(saved.error().to_string(), "Failed to write config to " + path.string() + ": Is a directory (os error 21)");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "agent.toml.tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(path / "inside"));
}

TEST(AgentConfig, UnwritableFolderFailsOnTheTemporaryFile) {
  // Permission bits don't stop root, so the save would succeed and the test would fail for no
  // reason.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TempDir dir;
  const auto folder = dir.path() / "locked";
  std::filesystem::create_directories(folder);
  // The folder can be listed and entered, but a new entry needs the write permission.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  auto saved = AgentConfig::platform_default().save_to(folder / "agent.toml");
  ASSERT_FALSE(saved);
  // The failure comes when the side file is created, before the rename, so here the error names
  // the `.tmp` path.
  EXPECT_EQ(saved.error().path, folder / "agent.toml.tmp");
  EXPECT_EQ(saved.error().message, "Permission denied (os error 13)");
}

TEST(AgentConfig, CountTooLargeForTomlIsASerializeError) {
  AgentConfig c;
  // This is 2^63, one above the largest signed 64-bit integer, although it fits the field's
  // unsigned type.
  c.memory.context_notes = 9223372036854775808ull;
  TempDir dir;
  auto saved = c.save_to(dir.path() / "agent.toml");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().to_string(),
            "Failed to serialize config: integer 9223372036854775808 for `context_notes` is out of range of a TOML "
            "integer");
  // The text is built before the disk is touched, so a value that can't be written leaves no file
  // behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing written";
}

TEST(AgentConfig, SavingOverAnInvalidFileKeepsItAside) {
  TempDir dir;
  const auto path = dir.path() / "agent.toml";
  // The comment in the text matters: the copy set aside must hold the user's own bytes, not a
  // rewritten config.
  const std::string typo = "[budget]\ndaily_limit = -1 # a typo\n";
  write_file(path, typo);
  AgentConfig c;
  c.privacy.offline_only = true;
  ASSERT_TRUE(save_keeping_unreadable(c, path));
  EXPECT_EQ(read_file(dir.path() / "agent.toml.invalid"), typo);
  EXPECT_EQ(*AgentConfig::load_from(path), c);

  // A valid file is simply replaced; the earlier copy aside stays.
  c.privacy.offline_only = false;
  // The file now holds a valid config with offline_only on. Had it been set aside too, it would
  // have replaced the typo text checked below.
  ASSERT_TRUE(save_keeping_unreadable(c, path));
  EXPECT_EQ(read_file(path), kDefaultFile);
  EXPECT_EQ(read_file(dir.path() / "agent.toml.invalid"), typo);
}

// A serialize error has no file to name, so its text leaves out the path. The other kinds print
// the path without quotes, even when it contains a space.
TEST(ConfigError, DisplayTexts) {
  EXPECT_EQ((ConfigError{ConfigError::Kind::Read, "/h/a b.toml", "m"}).to_string(),
            "Failed to read config from /h/a b.toml: m");
  EXPECT_EQ((ConfigError{ConfigError::Kind::Parse, "/h/a.toml", "m"}).to_string(), "Failed to parse config from /h/a.toml: m");
  EXPECT_EQ((ConfigError{ConfigError::Kind::Serialize, {}, "m"}).to_string(), "Failed to serialize config: m");
  EXPECT_EQ((ConfigError{ConfigError::Kind::Write, "/h/a.toml", "m"}).to_string(), "Failed to write config to /h/a.toml: m");
}

}  // namespace
}  // namespace orlix::agent
