/*
 * Writes one message per log level through SpdlogSink to a console stream and a log file in a
 * temporary directory, then compares what both received. write_every_level produces the two texts,
 * and without_timestamps checks and strips the varying prefix so that the rest can be compared
 * exactly. Colour is passed to the sink as a flag, so the decision whether a stream wants it is
 * tested separately, against a pseudo-terminal and a regular file. Streams are closed or flushed
 * before their files are read, since buffered output would otherwise be missing.
 */
#include "app/spdlog_sink.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <vector>

#include "test_support.h"

namespace orlix::app {
namespace {

using orlix::testing::read_file;
using orlix::testing::TempDir;

// "2024-05-01T08:30:00.123456Z ": digits wherever the shape has a 9.
bool starts_with_utc_timestamp(std::string_view line) {
  // The shape is 28 characters long, the same number that without_timestamps cuts off. It checks
  // form and not calendar values, so month 99 would pass.
  constexpr std::string_view kShape = "9999-99-99T99:99:99.999999Z ";
  if (line.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool ok = kShape[i] == '9' ? (line[i] >= '0' && line[i] <= '9') : line[i] == kShape[i];
    if (!ok) return false;
  }
  return true;
}

// The lines of `text` without their timestamps, each checked to start with one.
std::vector<std::string> without_timestamps(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::string> rest;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(starts_with_utc_timestamp(line)) << line;
    // substr throws when the start lies past the end, so a line shorter than 28 characters is cut
    // at its own length and gives "" beside the failed expectation.
    rest.push_back(line.substr(std::min(line.size(), std::size_t{28})));
  }
  return rest;
}

// In the order write_every_level sends them; Level::Warn is spelled "warning".
const std::vector<std::string> kPlainLines = {
    "info orlix_db: Running database migrations",
    "warning orlix_db::sqlite: slow statement",
    "error orlix_desktop: Failed to initialize database: x",
    "debug orlix_desktop: d",
    "trace orlix_desktop: t",
};

struct SinkOutput {
  std::string console;
  std::string file;
};

SinkOutput write_every_level(bool colour_console) {
  TempDir dir;
  const auto console_path = dir.path() / "console";
  std::FILE* console = std::fopen(console_path.c_str(), "w");
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns one.
  EXPECT_NE(console, nullptr);
  auto file = LogFileWriter::open(dir.path() / "app.log");
  EXPECT_TRUE(file);
  (*file)->start();
  {
    // The sink borrows both outputs, so its scope ends before the console is closed.
    SpdlogSink sink(console, file->get(), colour_console);
    sink.write(log::Level::Info, "orlix_db", "Running database migrations");
    sink.write(log::Level::Warn, "orlix_db::sqlite", "slow statement");
    sink.write(log::Level::Error, "orlix_desktop", "Failed to initialize database: x");
    sink.write(log::Level::Debug, "orlix_desktop", "d");
    sink.write(log::Level::Trace, "orlix_desktop", "t");
  }
  // Closing pushes out the stream's buffer, and the log writer is flushed next; both must happen
  // before the files are read. The texts are read while the temporary directory still exists.
  std::fclose(console);
  (*file)->flush();
  return {read_file(console_path), read_file(dir.path() / "app.log")};
}

TEST(SpdlogSink, ColoursTheLevelOnTheConsoleOnlyAndNeverInTheFile) {
  const auto output = write_every_level(true);
  // The colour codes enclose just the level word and end with a reset. The timestamp check runs on
  // the raw line, so an escape code ahead of the timestamp would fail it.
  EXPECT_EQ(without_timestamps(output.console), (std::vector<std::string>{
                                                    "\x1b[32minfo\x1b[m orlix_db: Running database migrations",
                                                    "\x1b[33m\x1b[1mwarning\x1b[m orlix_db::sqlite: slow statement",
                                                    "\x1b[31m\x1b[1merror\x1b[m orlix_desktop: Failed to initialize database: x",
                                                    "\x1b[36mdebug\x1b[m orlix_desktop: d",
                                                    "\x1b[37mtrace\x1b[m orlix_desktop: t",
                                                }));
  // getline hides whether the last line was terminated, so the final newline is checked here.
  EXPECT_EQ(output.console.back(), '\n');
  EXPECT_EQ(output.file.find('\x1b'), std::string::npos) << output.file;
  EXPECT_EQ(without_timestamps(output.file), kPlainLines);
}

TEST(SpdlogSink, AConsoleWithoutColourGetsTheFileLine) {
  const auto output = write_every_level(false);
  // Compared with timestamps included: both outputs must carry the same microseconds for a
  // message.
  EXPECT_EQ(output.console, output.file);
  EXPECT_EQ(without_timestamps(output.console), kPlainLines);
}

// A pseudo-terminal stands in for the user's terminal.
TEST(SpdlogSink, ColourIsWantedOnATerminalUnlessNoColorIsSet) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  // The other end can be opened only after grantpt and unlockpt.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  std::FILE* terminal = std::fopen(::ptsname(master), "w");
  ASSERT_NE(terminal, nullptr);
  TempDir dir;
  std::FILE* regular = std::fopen((dir.path() / "stderr").c_str(), "w");
  ASSERT_NE(regular, nullptr);

  // An empty NO_COLOR counts as not set, and a regular file gets no colour even without the
  // variable.
  const struct {
    const char* name;
    std::optional<std::string> no_color;
    std::FILE* console;
    bool wanted;
  } cases[] = {
      {"terminal", std::nullopt, terminal, true},
      {"terminal_with_empty_no_color", "", terminal, true},
      {"terminal_with_no_color", "1", terminal, false},
      {"regular_file", std::nullopt, regular, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orlix::testing::ScopedEnv no_color("NO_COLOR", c.no_color);
    EXPECT_EQ(console_wants_colour(c.console), c.wanted);
  }
  std::fclose(regular);
  std::fclose(terminal);
  ::close(master);
}

TEST(SpdlogSink, WritesTheConsoleOnlyWithoutAFile) {
  TempDir dir;
  const auto console_path = dir.path() / "console";
  std::FILE* console = std::fopen(console_path.c_str(), "w");
  ASSERT_NE(console, nullptr);
  // The temporary sink is gone at the end of this statement, before its console is closed.
  SpdlogSink(console, nullptr, false).write(log::Level::Info, "orlix_desktop", "hello");
  std::fclose(console);
  EXPECT_NE(read_file(console_path).find("orlix_desktop: hello\n"), std::string::npos);
}

}  // namespace
}  // namespace orlix::app
