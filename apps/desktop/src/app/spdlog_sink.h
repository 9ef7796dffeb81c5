// The log sink of the application: each event that passed the filter becomes one text line, formatted by
// spdlog as "2024-05-01T08:30:00.123456Z info orlix_db: message" (UTC, microseconds), with the level in
// spdlog's ANSI colours. The same bytes go to the console and to the log file, colour codes included, whether
// or not either is a terminal.
// Called from any thread. The console is written directly by the logging thread; the file only through
// LogFileWriter's queue, so a slow disk never holds up the caller.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "app/log_file_writer.h"
#include "orlix/core/log.h"

namespace spdlog {
class formatter;
}

namespace orlix::app {

class SpdlogSink final : public log::Sink {
 public:
  // `console` (usually stderr) and `file` (null for console only) must outlive the sink.
  SpdlogSink(std::FILE* console, LogFileWriter* file);
  ~SpdlogSink() override;

  void write(log::Level level, std::string_view target, std::string_view message) override;

 private:
  // The line for an event, with its trailing newline. Requires mutex_.
  std::string format_line(log::Level level, std::string_view target, std::string_view message);

  // Held while formatting (the formatter caches the current second) and while handing the line on, so that
  // lines neither interleave on the console nor reach the file in another order.
  std::mutex mutex_;
  std::unique_ptr<spdlog::formatter> formatter_;
  std::FILE* console_;
  LogFileWriter* file_;
};

}  // namespace orlix::app
