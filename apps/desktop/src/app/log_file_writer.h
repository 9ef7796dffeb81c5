// Appends log lines to a file from one dedicated writer thread, so that logging never waits for the disk.
// Lines are handed over through a bounded queue; when it is full, new lines are dropped. The file is private
// (0600, see private_files.h) and capped: before a line would take it past `max_file_bytes`, the writer
// thread renames it to "<name>.1", replacing an older one, and starts a new private file, so the two never
// hold much more than twice the cap (a single line longer than the cap still goes whole into a fresh file).
//   auto writer = LogFileWriter::open(path);  if (!writer) ...;
//   (*writer)->start();  (*writer)->try_write(line);
// try_write() and flush() are safe from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "orlix/core/result.h"

namespace orlix::app {

struct LogFileLimits {
  std::size_t queue_lines = 128000;
  std::uint64_t max_file_bytes = 10 * 1024 * 1024;
};

class LogFileWriter {
 public:
  // Opens `path` for appending, creating it when missing; never truncates. Fails with an Io error.
  static Result<std::unique_ptr<LogFileWriter>> open(const std::filesystem::path& path, LogFileLimits limits = {});

  // Where the previous file goes when `path` reaches its cap: "orlix-desktop.log" -> "orlix-desktop.log.1".
  static std::filesystem::path rotated_path(const std::filesystem::path& path);

  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;
  // Writes what is still queued, stops the writer thread and closes the file.
  ~LogFileWriter();

  // Starts the writer thread; lines queued before it wait for it. Call once.
  void start();

  // Queues `line` (which carries its own newline). Returns false, dropping the line, when the queue is full.
  bool try_write(std::string line);

  // Blocks until every line queued before the call is written and flushed. Returns at once when the writer
  // thread was never started.
  void flush();

 private:
  LogFileWriter(std::filesystem::path path, std::FILE* file, LogFileLimits limits);
  void run();
  // Writer thread only: writes `batch`, rotating the file whenever the next line would pass the cap.
  void write_batch(const std::deque<std::string>& batch);
  // Writer thread only: moves the full file aside and opens a fresh one.
  void rotate();
  // Writer thread only: opens the file at path_ again. When it cannot be opened file_ stays null, and each
  // later line tries again (and is lost if that fails too).
  void reopen();

  const std::filesystem::path path_;
  std::FILE* file_;  // owned by the writer thread once started
  std::uint64_t file_bytes_ = 0;
  const LogFileLimits limits_;
  std::mutex mutex_;
  std::condition_variable wake_writer_;
  std::condition_variable written_;
  std::deque<std::string> queue_;
  std::uint64_t queued_total_ = 0;   // lines ever accepted
  std::uint64_t written_total_ = 0;  // lines ever handled by the writer thread
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orlix::app
