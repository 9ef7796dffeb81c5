#include "app/spdlog_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "test_support.h"

namespace orlix::app {
namespace {

using orlix::testing::read_file;
using orlix::testing::TempDir;

// "2024-05-01T08:30:00.123456Z ": digits wherever the shape has a 9.
bool starts_with_utc_timestamp(std::string_view line) {
  constexpr std::string_view kShape = "9999-99-99T99:99:99.999999Z ";
  if (line.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool ok = kShape[i] == '9' ? (line[i] >= '0' && line[i] <= '9') : line[i] == kShape[i];
    if (!ok) return false;
  }
  return true;
}

TEST(SpdlogSink, WritesTheSameColouredLineToConsoleAndFile) {
  TempDir dir;
  const auto console_path = dir.path() / "console";
  std::FILE* console = std::fopen(console_path.c_str(), "w");
  ASSERT_NE(console, nullptr);
  auto file = LogFileWriter::open(dir.path() / "app.log");
  ASSERT_TRUE(file);
  (*file)->start();
  {
    SpdlogSink sink(console, file->get());
    sink.write(log::Level::Info, "orlix_db", "Running database migrations");
    sink.write(log::Level::Warn, "orlix_db::sqlite", "slow statement");
    sink.write(log::Level::Error, "orlix_desktop", "Failed to initialize database: x");
    sink.write(log::Level::Debug, "orlix_desktop", "d");
    sink.write(log::Level::Trace, "orlix_desktop", "t");
  }
  std::fclose(console);
  (*file)->flush();

  const std::string console_text = read_file(console_path);
  EXPECT_EQ(console_text, read_file(dir.path() / "app.log"));
  const std::vector<std::string> expected = {
      "\x1b[32minfo\x1b[m orlix_db: Running database migrations",
      "\x1b[33m\x1b[1mwarning\x1b[m orlix_db::sqlite: slow statement",
      "\x1b[31m\x1b[1merror\x1b[m orlix_desktop: Failed to initialize database: x",
      "\x1b[36mdebug\x1b[m orlix_desktop: d",
      "\x1b[37mtrace\x1b[m orlix_desktop: t",
  };
  std::istringstream lines(console_text);
  std::vector<std::string> rest;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(starts_with_utc_timestamp(line)) << line;
    rest.push_back(line.substr(std::min(line.size(), std::size_t{28})));
  }
  EXPECT_EQ(rest, expected);
  EXPECT_EQ(console_text.back(), '\n');
}

TEST(SpdlogSink, WritesTheConsoleOnlyWithoutAFile) {
  TempDir dir;
  const auto console_path = dir.path() / "console";
  std::FILE* console = std::fopen(console_path.c_str(), "w");
  ASSERT_NE(console, nullptr);
  SpdlogSink(console, nullptr).write(log::Level::Info, "orlix_desktop", "hello");
  std::fclose(console);
  EXPECT_NE(read_file(console_path).find("orlix_desktop: hello\n"), std::string::npos);
}

}  // namespace
}  // namespace orlix::app
