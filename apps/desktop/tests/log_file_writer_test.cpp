#include "app/log_file_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace orlix::app {
namespace {

using orlix::testing::read_file;
using orlix::testing::TempDir;

TEST(LogFileWriter, AppendsToWhatIsAlreadyThere) {
  TempDir dir;
  const auto path = dir.path() / "app.log";
  for (const char* line : {"first run\n", "second run\n"}) {
    auto writer = LogFileWriter::open(path);
    ASSERT_TRUE(writer) << writer.error().to_string();
    (*writer)->start();
    EXPECT_TRUE((*writer)->try_write(line));
    (*writer)->flush();
  }
  EXPECT_EQ(read_file(path), "first run\nsecond run\n");
}

TEST(LogFileWriter, DropsNewLinesWhenTheQueueIsFull) {
  TempDir dir;
  const auto path = dir.path() / "app.log";
  auto writer = LogFileWriter::open(path, 2);
  ASSERT_TRUE(writer);
  // Not started yet, so nothing leaves the queue.
  EXPECT_TRUE((*writer)->try_write("1\n"));
  EXPECT_TRUE((*writer)->try_write("2\n"));
  EXPECT_FALSE((*writer)->try_write("3\n"));
  (*writer)->start();
  (*writer)->flush();
  EXPECT_TRUE((*writer)->try_write("4\n"));
  (*writer)->flush();
  EXPECT_EQ(read_file(path), "1\n2\n4\n");
}

TEST(LogFileWriter, WritesQueuedLinesWhenDestroyed) {
  TempDir dir;
  const auto path = dir.path() / "app.log";
  {
    auto writer = LogFileWriter::open(path);
    ASSERT_TRUE(writer);
    (*writer)->start();
    for (int i = 0; i < 1000; ++i) (*writer)->try_write(std::to_string(i) + "\n");
  }
  const auto text = read_file(path);
  EXPECT_EQ(orlix::testing::count_of(text, "\n"), 1000u);
  EXPECT_EQ(text.substr(text.size() - 4), "999\n");
}

TEST(LogFileWriter, OpeningAFolderFailsWithAnIoError) {
  TempDir dir;
  auto writer = LogFileWriter::open(dir.path());
  ASSERT_FALSE(writer);
  EXPECT_EQ(writer.error().kind(), error::ErrorKind::Io);
}

}  // namespace
}  // namespace orlix::app
