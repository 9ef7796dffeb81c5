// orlix-cli as a child process with a temporary HOME: the window-less start-up, the real dispatcher and the
// three modes.
#include <gtest/gtest.h>

#include <filesystem>

#include "orlix/json/convert.h"
#include "test_support.h"

namespace orlix::testing {
namespace {

// Runs orlix-cli with `args` and `input` on its standard input, HOME set to `home` and XDG_DATA_HOME unset.
ProcessResult run_cli(const std::filesystem::path& home, const std::vector<std::string>& args,
                      const std::string& input = "") {
  const auto stdin_file = home / "cli.stdin";
  {
    std::ofstream out(stdin_file, std::ios::binary);
    out << input;
  }
  // run_process gives the child our own standard input; the session reads from a file instead.
  std::vector<std::string> with_input = {"-c", "exec \"$0\" \"$@\" < \"$ORLIX_TEST_STDIN\"", ORLIX_CLI_PATH};
  with_input.insert(with_input.end(), args.begin(), args.end());
  return run_process("/bin/sh", with_input,
                     {{"HOME", home.string()}, {"ORLIX_TEST_STDIN", stdin_file.string()}, {"XDG_DATA_HOME", std::nullopt}},
                     home);
}

std::filesystem::path database_of(const std::filesystem::path& home) {
  return home / ".local/share/com.orlix.desktop/orlix.db";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(OrlixCli, FreshHomeGetsAMigratedDatabaseAndEmptySettings) {
  TempDir home;
  const auto r = run_cli(home.path(), {"invoke", "get_settings"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "{}\n");
  EXPECT_TRUE(std::filesystem::exists(database_of(home.path())));
  EXPECT_TRUE(std::filesystem::is_directory(home.path() / ".local/share/com.orlix.desktop/orlix/audio"));
  // A second start finds the schema current and works the same.
  const auto again = run_cli(home.path(), {"invoke", "get_settings", "{}"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, "{}\n");
}

TEST(OrlixCli, InvokeStoresReadsAndRefuses) {
  TempDir home;
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err_line;  // a line that must appear on stderr ("" for none expected)
  } steps[] = {
      {"update", {"invoke", "update_settings", R"({"settings":{"language":"fr"}})"}, 0, "null\n", ""},
      {"read_back", {"invoke", "get_settings"}, 0, "{\"language\":\"fr\"}\n", ""},
      {"number_refused", {"invoke", "update_settings", R"({"settings":{"language":3}})"}, 1, "",
       "invalid args `settings` for command `update_settings`: invalid type: integer `3`, expected a string"},
      {"unchanged", {"invoke", "get_settings"}, 0, "{\"language\":\"fr\"}\n", ""},
      // A repeated key is refused when the arguments are parsed, before any command runs.
      {"repeated_key_refused", {"invoke", "update_settings", R"({"settings":{"language":"de"},"settings":{"language":"it"}})"},
       2, "", "invalid JSON arguments: duplicate field `settings` at line 1 column 40"},
      {"nested_repeated_key_refused", {"invoke", "update_settings", R"({"settings":{"language":"de","language":"it"}})"},
       2, "", "invalid JSON arguments: duplicate field `language` at line 1 column 39"},
      {"still_unchanged", {"invoke", "get_settings"}, 0, "{\"language\":\"fr\"}\n", ""},
      {"unknown_command", {"invoke", "get_settingz"}, 1, "", "Command get_settingz not found"},
      {"command_of_a_later_subsystem", {"invoke", "get_notes"}, 1, "", "Command get_notes not found"},
      {"unknown_section", {"invoke", "open_system_settings", R"({"section":"camera"})"}, 1, "",
       "Unknown settings section: camera"},
      {"arguments_not_json", {"invoke", "get_settings", "{"}, 2, "", ""},
      {"usage", {"invoke"}, 2, "", ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    const auto r = run_cli(home.path(), s.args);
    EXPECT_EQ(r.exit_code, s.exit_code) << r.err;
    EXPECT_EQ(r.out, s.out);
    if (!s.err_line.empty()) {
      const auto lines = lines_of(r.err);
      EXPECT_NE(std::find(lines.begin(), lines.end(), s.err_line), lines.end()) << r.err;
    }
  }
}

TEST(OrlixCli, SessionAnswersEveryCommandInOrder) {
  TempDir home;
  const std::string input =
      R"({"cmd":"update_settings","args":{"settings":{"microphone":"default","theme":"dark"}}})"
      "\n"
      R"({"sleep_ms":5})"
      "\n\n"
      R"({"cmd":"get_settings"})"
      "\n"
      R"({"cmd":"nope_nope"})"
      "\n"
      R"({"cmd":"update_settings","args":{}})"
      "\n"
      "not json\n"
      R"({"cmd":"hide_recording_overlay","args":{}})"
      "\n";
  const auto r = run_cli(home.path(), {"session"}, input);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[0], R"({"ok":null})");
  EXPECT_EQ(lines[1], R"({"ok":{"microphone":"default","theme":"dark"}})");
  EXPECT_EQ(lines[2], R"({"err":"Command nope_nope not found"})");
  EXPECT_EQ(lines[3],
            R"({"err":"invalid args `settings` for command `update_settings`: command update_settings missing required key settings"})");
  EXPECT_EQ(lines[4].rfind(R"({"err":"invalid request: )", 0), 0u) << lines[4];
  EXPECT_EQ(lines[5], R"({"ok":null})");
}

TEST(OrlixCli, CommandsListsTheWiredCommands) {
  TempDir home;
  const auto r = run_cli(home.path(), {"commands"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = lines_of(r.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "get_settings"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "open_system_settings"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "get_notes"), lines.end());
  EXPECT_FALSE(std::filesystem::exists(database_of(home.path()))) << "listing needs no start-up";
}

TEST(OrlixCli, AnUnusableDataFolderStopsStartUp) {
  TempDir home;
  std::filesystem::create_directories(home.path() / ".local/share");
  // A file where the application-data folder should be.
  std::ofstream(home.path() / ".local/share/com.orlix.desktop") << "in the way";
  const auto r = run_cli(home.path(), {"invoke", "get_settings"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Failed to create app data directory"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace orlix::testing
