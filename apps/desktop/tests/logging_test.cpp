// init_logging() can run once per process, so each case runs the log probe (or the application) as a child
// process with a temporary HOME and reads what reached standard error and the log file.
#include "app/logging.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "orlix/core/log_filter.h"
#include "test_support.h"

namespace orlix::app {
namespace {

using orlix::testing::count_of;
using orlix::testing::ProcessResult;
using orlix::testing::read_file;
using orlix::testing::run_process;
using orlix::testing::TempDir;

using Env = std::map<std::string, std::optional<std::string>>;

// Targets that stay at warnings and errors whatever SPDLOG_LEVEL asks for; LogFilterInProcess
// checks each of them in each of its cases.
const std::string_view kQuietedTargets[] = {log::kSqlTarget,    log::kSqlQueryTarget,   log::kMigratorTarget,
                                            log::kGladiaTarget, log::kHttpClientTarget, log::kHttpProtocolTarget};
const log::Level kLevels[] = {log::Level::Trace, log::Level::Debug, log::Level::Info, log::Level::Warn,
                              log::Level::Error};

// The closing newline is part of the match: without it a search for target "orlix_db" would also
// count lines of a longer target such as "orlix_db::sqlite".
std::string probe_line(log::Level level, std::string_view target) {
  return std::string("probe ") + log::to_string(level) + " " + std::string(target) + "\n";
}

// Holds only while XDG_DATA_HOME does not redirect the data folder; LogFilePlace covers the
// redirected place.
std::filesystem::path default_log_file(const std::filesystem::path& home) {
  return home / ".local/share/com.orlix.desktop/logs/orlix-desktop.log";
}

// emplace leaves an existing key alone, so a caller that passes its own HOME keeps it; otherwise
// the child is pointed at the temporary folder and not at the user's real logs.
ProcessResult run_probe(const TempDir& home, Env env = {}, std::vector<std::string> args = {}) {
  env.emplace("HOME", home.path().string());
  return run_process(ORLIX_LOG_PROBE_PATH, args, env, home.path());
}

struct PlaceCase {
  const char* name;
  bool set_xdg;
  const char* file_below_home;
  // GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
  // raw bytes of the struct.
  friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
};

class LogFilePlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(LogFilePlace, FileAppearsInTheDataFolderAndMirrorsStandardError) {
  TempDir home;
  Env env;
  // The variable names the data folder itself, so the expected path has "xdg" where the default
  // has ".local/share".
  if (GetParam().set_xdg) env["XDG_DATA_HOME"] = (home.path() / "xdg").string();
  const auto result = run_probe(home, env);
  ASSERT_EQ(result.exit_code, 0) << result.err;

  const auto file = home.path() / GetParam().file_below_home;
  ASSERT_TRUE(std::filesystem::is_regular_file(file)) << result.err;
  const auto text = read_file(file);
  EXPECT_EQ(count_of(text, "Persistent log file enabled at " + file.string() + "\n"), 1u) << text;
  EXPECT_NE(text.find(probe_line(log::Level::Info, kAppTarget)), std::string::npos) << text;
  // Byte for byte equality means the line announcing the file has to reach both outputs too, and
  // that nothing may go to standard error alone on a successful start.
  EXPECT_EQ(text, result.err);
  EXPECT_NE(text.find(" info orlix_desktop: "), std::string::npos) << text;
  // 0x1b is the escape character that opens a terminal colour sequence.
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << "no colour codes in the file";
}

INSTANTIATE_TEST_SUITE_P(Logging, LogFilePlace,
                         ::testing::Values(PlaceCase{"home", false,
                                                     ".local/share/com.orlix.desktop/logs/orlix-desktop.log"},
                                           PlaceCase{"xdg_data_home", true,
                                                     "xdg/com.orlix.desktop/logs/orlix-desktop.log"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Logging, TheLogFolderAndFileArePrivate) {
  // The child inherits this umask. Left to it, new folders would be 0755 and the file 0644, so the
  // tighter modes below must be set by the logging code.
  orlix::testing::ScopedUmask usual(022);
  const struct {
    const char* name;
    bool existing;
  } cases[] = {{"created", false}, {"tightened", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    const auto file = default_log_file(home.path());
    // The second case begins with everything present but readable by others, which shows that
    // start-up tightens old permissions as well as choosing them for new entries.
    if (c.existing) {
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file) << "earlier\n";
      std::filesystem::permissions(file, std::filesystem::perms(0644));
      std::filesystem::permissions(file.parent_path(), std::filesystem::perms(0755));
      std::filesystem::permissions(file.parent_path().parent_path(), std::filesystem::perms(0755));
    }
    const auto result = run_probe(home);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(orlix::testing::mode_of(file.parent_path().parent_path()), 0700);  // the application-data folder
    EXPECT_EQ(orlix::testing::mode_of(file.parent_path()), 0700);
    EXPECT_EQ(orlix::testing::mode_of(file), 0600);
    // Guards against tightening too far up: this folder is shared with other programs, and 0755 is
    // simply 0777 under the umask of 022.
    EXPECT_EQ(orlix::testing::mode_of(home.path() / ".local/share"), 0755) << "parents keep their permissions";
  }
}

TEST(Logging, SuccessiveRunsAppendToTheSameFile) {
  TempDir home;
  ASSERT_EQ(run_probe(home).exit_code, 0);
  const auto first = read_file(default_log_file(home.path()));
  ASSERT_EQ(run_probe(home).exit_code, 0);
  const auto both = read_file(default_log_file(home.path()));
  // The first run's text must survive unchanged as a prefix, which rules out truncating or
  // rewriting it at the second start.
  EXPECT_EQ(both.substr(0, first.size()), first);
  EXPECT_EQ(count_of(both, "Persistent log file enabled at "), 2u);
  EXPECT_EQ(count_of(both, probe_line(log::Level::Info, kAppTarget)), 2u);
  // A single entry in the folder: neither run made a file of its own or moved the first one aside.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(default_log_file(home.path()).parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

struct FilterCase {
  const char* name;
  // Value of SPDLOG_LEVEL for the child process; nullopt is the case without a setting.
  std::optional<std::string> spdlog_level;
  log::Level own_level;  // what the application's and the database module's own targets may write
  friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

class LogFilterInProcess : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LogFilterInProcess, QuietedTargetsShowOnlyWarningsAndErrors) {
  TempDir home;
  const auto result = run_probe(home, {{"SPDLOG_LEVEL", GetParam().spdlog_level}});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto text = read_file(default_log_file(home.path()));
  for (auto level : kLevels) {
    for (std::string_view target : {kAppTarget, std::string_view("orlix_db")}) {
      SCOPED_TRACE(probe_line(level, target));
      // Levels compare by verbosity, with Error lowest and Trace highest. For "global_debug" the
      // limit is Debug, so Error, Warn, Info and Debug appear once each and Trace does not appear.
      EXPECT_EQ(count_of(text, probe_line(level, target)), level <= GetParam().own_level ? 1u : 0u);
    }
    for (auto target : kQuietedTargets) {
      SCOPED_TRACE(probe_line(level, target));
      // The limit is fixed at Warn here and does not depend on the parameter, so even a global
      // "trace" must not open these targets.
      EXPECT_EQ(count_of(text, probe_line(level, target)), level <= log::Level::Warn ? 1u : 0u);
    }
  }
}

// One bad piece discards the complete setting: "debug" followed by bytes that are not valid UTF-8
// gives Info, not Debug. Asking for a quieted target by name is a valid filter, but the request
// has no effect on that target.
INSTANTIATE_TEST_SUITE_P(
    Logging, LogFilterInProcess,
    ::testing::Values(FilterCase{"unset", std::nullopt, log::Level::Info},
                      FilterCase{"global_debug", "debug", log::Level::Debug},
                      FilterCase{"global_trace", "trace", log::Level::Trace},
                      FilterCase{"quieted_targets_asked_for_debug", "orlix_db::sqlite=debug,orlix_http::client=trace,info",
                                 log::Level::Info},
                      FilterCase{"unparsable_is_info", "orlix_db=loudest,%%%", log::Level::Info},
                      FilterCase{"not_utf8_is_info", "debug,\xff\xfe", log::Level::Info}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Logging, OccupiedLogFolderLeavesStandardErrorOnly) {
  TempDir home;
  // The application folder exists, but a regular file takes the name of the log folder, so
  // creating the folder is the step that fails.
  const auto log_dir = default_log_file(home.path()).parent_path();
  std::filesystem::create_directories(log_dir.parent_path());
  std::ofstream(log_dir) << "not a folder";

  const auto result = run_probe(home);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(count_of(result.err, "Failed to create log directory " + log_dir.string() + ": "), 1u) << result.err;
  // rfind with position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(result.err.rfind("Failed to create log directory ", 0), 0u) << "written before any log line";
  EXPECT_EQ(count_of(result.err, "Persistent log file enabled"), 0u);
  EXPECT_EQ(count_of(result.err, probe_line(log::Level::Info, kAppTarget)), 1u);
  EXPECT_EQ(read_file(log_dir), "not a folder");
}

TEST(Logging, UnopenableLogFileLeavesStandardErrorOnly) {
  TempDir home;
  const auto file = default_log_file(home.path());
  // Here the log folder can be created and only opening the file fails, which is the other path
  // that falls back to standard error.
  std::filesystem::create_directories(file);  // a folder where the file should be

  const auto result = run_probe(home);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(count_of(result.err, "Failed to open log file " + file.string() + ": "), 1u) << result.err;
  EXPECT_EQ(count_of(result.err, "Persistent log file enabled"), 0u);
  EXPECT_EQ(count_of(result.err, probe_line(log::Level::Info, kAppTarget)), 1u);
}

TEST(Logging, SecondInitialisationIsFatal) {
  TempDir home;
  const auto result = run_probe(home, {}, {"--twice"});
  // The process ends by abort, so the result carries a signal and there is no exit code to check.
  EXPECT_EQ(result.term_signal, SIGABRT);
  EXPECT_NE(result.err.find("init_logging called twice"), std::string::npos) << result.err;
  // The abort has to come before the probe logs anything, even though the first initialisation
  // succeeded.
  EXPECT_EQ(count_of(result.err, "probe "), 0u);
}

TEST(Application, PrintsItsVersion) {
  TempDir home;
  // Runs the application itself and not the probe, still with a temporary HOME so that the user's
  // own data stays untouched.
  const auto result = run_process(ORLIX_EXECUTABLE_PATH, {"--version"}, {{"HOME", home.path().string()}}, home.path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, std::string("orlix ") + ORLIX_VERSION + "\n");
}

}  // namespace
}  // namespace orlix::app
