/*
 * Drives LogFileWriter against real files in temporary folders: lines go in through try_write,
 * leave the queue only after start, and are expected on disk once flush returns or the writer is
 * destroyed. Tests that write compare the complete file text, so a lost, repeated or reordered
 * line shows up in one check. The LogFileRotation fixture does the same under a small size cap and
 * also reads the predecessor file named by rotated_path. Where file modes matter, a fixed umask of
 * 022 makes the result independent of the user's shell.
 */
#include "app/log_file_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "test_support.h"

namespace orlix::app {
namespace {

using orlix::testing::mode_of;
using orlix::testing::read_file;
using orlix::testing::ScopedUmask;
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
  auto writer = LogFileWriter::open(path, {.queue_lines = 2});
  ASSERT_TRUE(writer);
  // Not started yet, so nothing leaves the queue.
  EXPECT_TRUE((*writer)->try_write("1\n"));
  EXPECT_TRUE((*writer)->try_write("2\n"));
  // The newest line is the one refused; the two already queued keep their place and are written
  // after start.
  EXPECT_FALSE((*writer)->try_write("3\n"));
  (*writer)->start();
  (*writer)->flush();
  // The flush has emptied the queue, so there is room again. The refused "3" is never retried,
  // hence 1, 2, 4 in the file.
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
    // No flush on purpose: the destructor alone has to drain the queue. The count of 1000 below
    // also needs the default queue to take this burst without refusing a line.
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

TEST(LogFileWriter, CreatesTheFilePrivateAndTightensAnExistingOne) {
  // Under 022 a plainly created file would get 0644, so a mode of 0600 can only come from the
  // writer.
  ScopedUmask usual(022);
  TempDir dir;
  const auto fresh = dir.path() / "fresh.log";
  const auto existing = dir.path() / "existing.log";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // mode is set and the writer opens the file.
  std::ofstream(existing) << "earlier\n";
  std::filesystem::permissions(existing, std::filesystem::perms(0644));
  for (const auto& path : {fresh, existing}) {
    SCOPED_TRACE(path.filename().string());
    auto writer = LogFileWriter::open(path);
    ASSERT_TRUE(writer) << writer.error().to_string();
    EXPECT_EQ(mode_of(path), 0600);
  }
  EXPECT_EQ(read_file(existing), "earlier\n");
}

// A cap of 20 bytes and lines of 8: two lines fit, the third starts a new file.
class LogFileRotation : public ::testing::Test {
 protected:
  // Each call opens its own writer and destroys it on return, so two calls in one test behave like
  // two runs of the program.
  void write_lines(std::initializer_list<const char*> lines) {
    auto writer = LogFileWriter::open(path_, {.max_file_bytes = 20});
    ASSERT_TRUE(writer) << writer.error().to_string();
    (*writer)->start();
    for (const char* line : lines) EXPECT_TRUE((*writer)->try_write(line));
    (*writer)->flush();
  }
  std::string rotated() const { return read_file(LogFileWriter::rotated_path(path_)); }

  ScopedUmask usual_{022};
  TempDir dir_;
  const std::filesystem::path path_ = dir_.path() / "orlix-desktop.log";
};

TEST_F(LogFileRotation, AFullFileMovesToItsPredecessorAndANewPrivateFileStarts) {
  // 8 + 8 = 16 bytes fit under 20; the third line would make 24, so the file is moved aside before
  // that line is written.
  write_lines({"line 01\n", "line 02\n", "line 03\n"});
  EXPECT_EQ(LogFileWriter::rotated_path(path_), dir_.path() / "orlix-desktop.log.1");
  EXPECT_EQ(rotated(), "line 01\nline 02\n");
  EXPECT_EQ(read_file(path_), "line 03\n");
  EXPECT_EQ(mode_of(path_), 0600);
  EXPECT_EQ(mode_of(LogFileWriter::rotated_path(path_)), 0600);
}

TEST_F(LogFileRotation, OnlyOnePredecessorIsKept) {
  write_lines({"line 01\n", "line 02\n", "line 03\n", "line 04\n", "line 05\n", "line 06\n", "line 07\n"});
  EXPECT_EQ(rotated(), "line 05\nline 06\n");
  EXPECT_EQ(read_file(path_), "line 07\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()), 2);
}

TEST_F(LogFileRotation, CountsWhatEarlierRunsLeftInTheFile) {
  write_lines({"line 01\n", "line 02\n"});
  write_lines({"line 03\n"});
  EXPECT_EQ(rotated(), "line 01\nline 02\n");
  EXPECT_EQ(read_file(path_), "line 03\n");
}

TEST_F(LogFileRotation, ALineLongerThanTheCapGoesWholeIntoAFreshFile) {
  const std::string long_line = std::string(30, 'x') + "\n";
  write_lines({"line 01\n", long_line.c_str(), "line 02\n"});
  EXPECT_EQ(rotated(), long_line);
  EXPECT_EQ(read_file(path_), "line 02\n");
}

}  // namespace
}  // namespace orlix::app
