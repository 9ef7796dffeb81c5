// The log sink of the application: each event that passed the filter becomes one text line, formatted by
// spdlog as "2024-05-01T08:30:00.123456Z info orlix_db: message" (UTC, microseconds). On a console that
// wants colour the level is in spdlog's ANSI colours; the log file always gets the plain line.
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
  // `console` (usually stderr) and `file` (null for console only) must outlive the sink. `colour_console`
  // colours the level on the console only (see console_wants_colour).
  SpdlogSink(std::FILE* console, LogFileWriter* file, bool colour_console);
  ~SpdlogSink() override;

  void write(log::Level level, std::string_view target, std::string_view message) override;

 private:
  // The plain line for an event, with its trailing newline; the level's place in it goes to `level_start`
  // and `level_end`. Requires mutex_.
  std::string format_line(log::Level level, std::string_view target, std::string_view message,
                          std::size_t& level_start, std::size_t& level_end);

  // Held while formatting (the formatter caches the current second) and while handing the line on, so that
  // lines neither interleave on the console nor reach the file in another order.
  std::mutex mutex_;
  std::unique_ptr<spdlog::formatter> formatter_;
  std::FILE* console_;
  LogFileWriter* file_;
  const bool colour_console_;
};

// Whether log lines on `console` should be coloured: only when it is a terminal and NO_COLOR is unset or empty.
bool console_wants_colour(std::FILE* console);

}  // namespace orlix::app
