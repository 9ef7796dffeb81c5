/*
 * Formats a log event into one text line, then writes it to the console and, if a file writer was
 * given, queues it there. The formatter reports where the level stands, and colour is spliced into
 * a copy around that range, so the file still gets plain text. One mutex covers the whole path
 * from timestamp to hand-over.
 */
#include "app/spdlog_sink.h"

#include <unistd.h>

#include <cstdlib>

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>

namespace orlix::app {
namespace {

// The %^ and %$ markers print nothing; they record where the level begins and ends. The timestamp
// takes 27 characters and a space follows, so `info` spans offsets 28 to 32. The Z is literal
// text, true because the formatter is built for UTC.
constexpr const char* kPattern = "%Y-%m-%dT%H:%M:%S.%fZ %^%l%$ %n: %v";

// spdlog's own console colours (its ansicolor sink).
constexpr std::string_view kReset = "\033[m";

std::string_view colour_of(log::Level level) {
  switch (level) {
    case log::Level::Trace: return "\033[37m";
    case log::Level::Debug: return "\033[36m";
    case log::Level::Info: return "\033[32m";
    case log::Level::Warn: return "\033[33m\033[1m";
    case log::Level::Error:
    case log::Level::Off: return "\033[31m\033[1m";
  }
  return "";
}

spdlog::level::level_enum to_spdlog(log::Level level) {
  switch (level) {
    case log::Level::Trace: return spdlog::level::trace;
    case log::Level::Debug: return spdlog::level::debug;
    case log::Level::Info: return spdlog::level::info;
    case log::Level::Warn: return spdlog::level::warn;
    case log::Level::Error:
    case log::Level::Off: return spdlog::level::err;
  }
  return spdlog::level::err;
}

}  // namespace

SpdlogSink::SpdlogSink(std::FILE* console, LogFileWriter* file, bool colour_console)
    : formatter_(std::make_unique<spdlog::pattern_formatter>(kPattern, spdlog::pattern_time_type::utc, "\n")),
      console_(console),
      file_(file),
      colour_console_(colour_console) {}

// Defined here because the header only forward-declares spdlog::formatter, and unique_ptr needs
// the complete type to delete it.
SpdlogSink::~SpdlogSink() = default;

std::string SpdlogSink::format_line(log::Level level, std::string_view target, std::string_view message,
                                    std::size_t& level_start, std::size_t& level_end) {
  const spdlog::details::log_msg msg(spdlog::string_view_t(target.data(), target.size()), to_spdlog(level),
                                     spdlog::string_view_t(message.data(), message.size()));
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  // format() sets these offsets, so they are read after it; the buffer began empty, so they index
  // the line directly.
  level_start = msg.color_range_start;
  level_end = msg.color_range_end;
  return std::string(formatted.data(), formatted.size());
}

void SpdlogSink::write(log::Level level, std::string_view target, std::string_view message) {
  std::lock_guard lock(mutex_);
  std::size_t level_start = 0;
  std::size_t level_end = 0;
  std::string line = format_line(level, target, message, level_start, level_end);
  if (colour_console_ && level_start < level_end) {
    const std::string_view text(line);
    std::string coloured;
    // Room for the longest colour, 9 bytes, plus the 3-byte reset.
    coloured.reserve(text.size() + 16);
    coloured.append(text.substr(0, level_start));
    coloured.append(colour_of(level));
    coloured.append(text.substr(level_start, level_end - level_start));
    coloured.append(kReset);
    coloured.append(text.substr(level_end));
    std::fwrite(coloured.data(), 1, coloured.size(), console_);
  } else {
    std::fwrite(line.data(), 1, line.size(), console_);
  }
  std::fflush(console_);
  // Moved last, since the console output above still reads the line.
  if (file_ != nullptr) file_->try_write(std::move(line));
}

bool console_wants_colour(std::FILE* console) {
  const char* no_colour = std::getenv("NO_COLOR");
  if (no_colour != nullptr && *no_colour != '\0') return false;
  return ::isatty(::fileno(console)) == 1;
}

}  // namespace orlix::app
