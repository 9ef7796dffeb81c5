// Process-wide logging of the application: the SPDLOG_LEVEL filter (see orlix/core/log_filter.h) and one
// SpdlogSink writing every passing event to standard error (coloured only on a terminal without NO_COLOR)
// and, when its folder can be prepared, appending it to "orlix-desktop.log" in the log folder of the
// application-data folder (see paths.h). Both folders are made 0700 and the file 0600; at 10 MiB the file is
// renamed to "orlix-desktop.log.1", replacing the older one, and a new file is started (see log_file_writer.h).
//   int main() { app::init_logging(); log::info(app::kAppTarget, "Starting Orlix desktop application"); }
#pragma once

#include <string_view>

namespace orlix::app {

// The target of the application's own lines.
inline constexpr std::string_view kAppTarget = "orlix_desktop";
inline constexpr std::string_view kLogFileName = "orlix-desktop.log";

// Call once, first thing in main(), before other threads exist. Never fails: without a home directory, or
// when the log folder or file cannot be made, lines go to standard error only (the folder and file failures
// say so there first). Lines still queued for the file are written when the process exits normally. A second
// call aborts the process.
void init_logging();

}  // namespace orlix::app
