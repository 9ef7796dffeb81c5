// Appends log lines to a file from one dedicated writer thread, so that logging never waits for the disk.
// Lines are handed over through a bounded queue; when it is full, new lines are dropped.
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

class LogFileWriter {
 public:
  static constexpr std::size_t kDefaultCapacity = 128000;  // lines

  // Opens `path` for appending, creating it when missing; never truncates. Fails with an Io error.
  static Result<std::unique_ptr<LogFileWriter>> open(const std::filesystem::path& path,
                                                     std::size_t capacity_lines = kDefaultCapacity);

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
  LogFileWriter(std::FILE* file, std::size_t capacity_lines);
  void run();

  std::FILE* file_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable wake_writer_;
  std::condition_variable written_;
  std::deque<std::string> queue_;
  std::uint64_t queued_total_ = 0;   // lines ever accepted
  std::uint64_t written_total_ = 0;  // lines ever written and flushed
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orlix::app
