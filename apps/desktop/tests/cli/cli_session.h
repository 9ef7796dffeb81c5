// One `orlix-cli session` for the end-to-end tests: the command lines of `input` on its standard input, under
// `home` (HOME; the data folder follows it unless `env` sets XDG_DATA_HOME), with no session bus, display or
// runtime folder reachable so that no desktop service is found, and `env` on top (service addresses, log level).
//   auto r = run_cli_session(home_.path(), input, {{"ORLIX_BACKEND_URL", backend_.base_url()}});
//   for (const json::Value& line : json_lines_of(r.out)) ...;   // replies and events
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orlix/json/convert.h"
#include "test_support.h"

namespace orlix::testing {

inline ProcessResult run_cli_session(const std::filesystem::path& home, const std::string& input,
                                     std::map<std::string, std::optional<std::string>> env = {}) {
  const auto stdin_file = home / "cli.stdin";
  { std::ofstream(stdin_file, std::ios::binary) << input; }
  env.insert({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
              {"DISPLAY", std::nullopt},
              {"XDG_RUNTIME_DIR", std::nullopt},
              {"XDG_DATA_HOME", std::nullopt},
              {"HOME", home.string()},
              {"ORLIX_TEST_STDIN", stdin_file.string()}});
  // run_process hands the child our own standard input; the session reads the file instead.
  return run_process("/bin/sh", {"-c", "exec \"$0\" session < \"$ORLIX_TEST_STDIN\"", ORLIX_CLI_PATH}, env, home);
}

// Every output line read as JSON; a line that is not JSON fails the test and is left out.
inline std::vector<json::Value> json_lines_of(const std::string& out) {
  std::vector<json::Value> values;
  for (const auto& line : lines_of(out)) {
    auto value = json::parse_value(line);
    EXPECT_TRUE(value) << line;
    if (value) values.push_back(std::move(*value));
  }
  return values;
}

}  // namespace orlix::testing
