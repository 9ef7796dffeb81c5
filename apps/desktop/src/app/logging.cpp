#include "app/logging.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "app/log_file_writer.h"
#include "app/paths.h"
#include "app/private_files.h"
#include "app/spdlog_sink.h"
#include "orlix/core/log.h"

namespace orlix::app {
namespace {

// Lives as long as the process: logging threads may still hand it lines while the process exits.
LogFileWriter* g_file_writer = nullptr;

void flush_file_at_exit() { g_file_writer->flush(); }

[[noreturn]] void fatal(const char* message) {
  std::fputs(message, stderr);
  std::abort();
}

// Prepares the log folder, opens the log file (its path goes to `file_path`) and starts its writer. Returns
// null when there is no file output; folder and file failures are first reported on standard error.
LogFileWriter* open_log_file(std::filesystem::path& file_path) {
  auto app_data = paths::resolve_app_data();
  if (!app_data) return nullptr;  // no home directory: standard error only, silently
  // The log file is the first thing written to the application-data folder, so its folders are made private
  // here already.
  std::error_code ec = private_files::create_private_directory(app_data->root);
  if (!ec) ec = private_files::create_private_directory(app_data->log_dir);
  if (ec) {
    fmt::print(stderr, "Failed to create log directory {}: {}\n", app_data->log_dir.string(),
               error::describe_io_error(ec));
    return nullptr;
  }
  file_path = app_data->log_dir / kLogFileName;
  auto writer = LogFileWriter::open(file_path);
  if (!writer) {
    const auto* io = writer.error().io_error();
    fmt::print(stderr, "Failed to open log file {}: {}\n", file_path.string(),
               io ? error::describe_io_error(*io) : writer.error().to_string());
    return nullptr;
  }
  LogFileWriter* file = writer->release();
  file->start();
  return file;
}

}  // namespace

void init_logging() {
  static std::atomic<bool> initialised{false};
  if (initialised.exchange(true)) fatal("init_logging called twice: the process-wide logger is already installed\n");

  log::Filter filter = log::standard_filter(std::getenv("SPDLOG_LEVEL"));

  std::filesystem::path file_path;
  g_file_writer = open_log_file(file_path);
  if (g_file_writer != nullptr) std::atexit(flush_file_at_exit);

  auto sink = std::make_unique<SpdlogSink>(stderr, g_file_writer, console_wants_colour(stderr));
  if (!log::install(std::move(filter), std::move(sink))) {
    fatal("init_logging: a process-wide logger is already installed\n");
  }
  if (g_file_writer != nullptr) log::info(kAppTarget, "Persistent log file enabled at {}", file_path.string());
}

}  // namespace orlix::app
